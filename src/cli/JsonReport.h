// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON documents the commands print with --json: exactly one document on standard output,
// "schema": 1, the same fields for every container kind (null where one does not apply), dates
// as ISO 8601 local date-times without a zone (the container stores local time and no zone),
// sizes as numbers, CRC-32 values as 8 hexadecimal digits. Built from the flows' results.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/Error.h"
#include "container/Container.h"
#include "container/DecryptOutcome.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::cli::json {

using Json = nlohmann::json;

inline constexpr int kSchema = 1;

// "wrong-key", "crc-mismatch", "io", ...: the kind of a failure, for programs.
std::string ErrorKind(app::ErrorCode code);
// {"kind", "message", "errno"}: the message as shown, its line breaks as "\n".
Json Error(const app::Error& error);

// The head every document starts with: schema, command, status, error (null on success).
Json Document(const std::string& command, int status, const std::optional<app::Error>& error);

// The container's facts, without its files.
Json Container(const container::Container& c);
// One listed file; index counts from 1 in list order.
Json ListedFile(const container::FileRow& row, std::size_t index);
// What a run did to a file, added to its listed facts.
void AddOutcome(Json& file, const container::FileOutcome& outcome, const std::string& sink);
std::string SignatureVerdict(container::SignatureVerdict verdict);

// One key of a key ring.
Json Key(const keys::TPubKeyRecord& record, const keys::CivilDate& today, bool isDefault);

// Prints the document on standard output, followed by a line break; false when it could not
// be written whole.
bool Print(const Json& document);

// The document of a command refused as bad usage: its head only. Returns the usage status.
int PrintUsageError(const std::string& command, const std::string& text);

// Prints the document as Print does, with the array under `key` filled from next() one element
// at a time until it gives nullopt: the array is never held whole.
bool PrintStreamed(Json document, const std::string& key, const std::function<std::optional<Json>()>& next);

}  // namespace tamrel::cli::json
