// SPDX-License-Identifier: GPL-3.0-or-later
// The identity of every message the system shows. A message box carries its identity beside
// its text, so a program can tell what happened without reading the words: the text is for
// people and may be worded for the place it is shown, the identity is for code.
#pragma once

namespace tamrel::app {

enum class MessageId {
  Unspecified,

  // The editor page and text files.
  EditorSaveQuestion,   // "The text in the editor has changed.\rDo you want to save the changes?"
  TextFileOpenFailed,   // "Error opening " ...
  TextFileReadFailed,   // "Error reading " ... (the file opened, a later read failed)
  TextFileTooLong,      // "Error reading " + name + ": more than 1000000 lines."
  TextFileTooLarge,     // "Error reading " + name + ": more than " + limit + " bytes."
  TextFileWriteFailed,  // "Error writing " ...
  PrintFailed,          // "The text could not be printed" ... (no printer, or the file cannot be written)
  TextSavedAsUtf8,      // the text holds characters its 8-bit code page cannot: it is saved as UTF-8
  SettingsWriteFailed,  // the settings file could not be written at the end
  TemporaryFileFailed,  // "Error writing a temporary file in " + directory: keeping a pipe's input failed

  // Opening a container.
  ContainerOpenFailed,     // "Error opening " + name
  NotAContainer,           // name + " is not a valid TMR file."
  NoArmorInText,           // name + " does not contain a valid ASCII TMR file."
  UnrecognizedFormat,      // "Unrecognized format in " + name
  ContainerLimitExceeded,  // name + " is damaged: ..." (more files, entries than a container may hold)
  EntriesOverlap,          // name + " is damaged: two file entries overlap."
  HeadersEncrypted,        // name + " headers are encrypted, select OK to decrypt."
  CorruptedLocalHeader,    // "File has a corrupted local header"
  UnexpectedEnd,           // "Unexpected end of file reached."
  SplitPartMissing,        // "Error opening split file:\r" + part

  // Session key recovery and the decrypt key dialog.
  PasswordIncorrect,         // "Password is incorrect"
  TrusteePasswordIncorrect,  // "At least 1 trustee password was incorrect"
  TrusteeAlreadySelected,    // "Trustee key " + id + " was already selected."
  TrusteeSharesSoFar,        // n + " of " + k + " trustee shares required have been decrypted so far."
  TrusteeThresholdUnreachable,
  KeyRecordUnusable,     // a key record whose numbers cannot be used
  NoPublicKeySelected,   // "No public key selected."
  RecipientKeyMismatch,  // "Public key mismatch.  Your key must match\rone of the key IDs in the recipient box."
  TrusteeKeyMismatch,    // ... "trustee box."
  NoPasswordEntered,     // "No password entered."

  // Decrypting files.
  OnlyOneFileForText,        // "Only 1 file at a time can be decrypted\rinto the editor or clipboard."
  VerifySignatureQuestion,   // "Plaintext was signed with public key " ... "Would you like to verify the signature?"
  SignerKeyMismatch,         // "Selected key id does not match signer's key id."
  OverwriteQuestion,         // name + " already exists.  Overwrite?"
  ExistingFileKept,          // name + " already exists.  Not overwritten." (when existing files are to be kept)
  InvalidOutputName,         // "Error creating " + name + ": not a valid file name."
  OutputCreateFailed,        // "Error creating " + name
  UnknownCompressionMethod,  // "Unknown compression method for " + name
  WriteFailed,               // "Write error, disk may be full."
  CrcFailure,                // "CRC-32 failure for " + name
  ClipboardRefused,          // "Error placing text onto clipboard.\rFile may be too large."
  EditorRefused,             // "Error placing text into editor.\rFile may be too large."
  FilesDecrypted,            // n + " files decrypted."
  DecryptedIntoEditor,       // name + " decrypted into editor."
  DecryptedOntoClipboard,    // name + " decrypted onto clipboard."
  RunCancelled,              // [n + " files decrypted.\r"] + "Decryption was cancelled."
  VerificationNotPerformed,  // "Signature verification was not performed\rbecause not all of the files were decrypted."
  SignatureNotVerified,
  CrcFailuresKept,  // after the count: n + " of " + m + " files failed the CRC-32 check" ...      // a check the user
                    // asked for had no signer's key: "The signature was not verified: ..."

  // Signatures.
  SignatureAuthentic,      // "VERIFIED: Signature is authentic."
  SignatureInvalid,        // "ERROR: Signature is invalid."
  KeyExpired,              // "Key " + id + " expired " + date + "."
  NoSignatureFound,        // "No signature found in " + source + "."
  StandaloneSignature,     // "Standalone signature found.  Click OK\rto specify signed document on disk."
  NoSignatureAfterHeader,  // "No signature found in source document."
  SignedDocumentEmpty,     // "Signed document is empty, nothing to verify."
  SignatureKeyMismatch,    // "Public key mismatch.  Document\rwas signed with key: " + id + "."
  SignatureUnreadable,     // "Error reading signature from " + source + "."
  DocumentOpenFailed,      // "Error opening " + document

  // Key rings and key text blocks.
  KeyRingOpenFailed,    // "Error opening " + path
  KeyRingUnrecognized,  // "Unrecognized format in " + path
  KeyRingCreateFailed,  // "Error creating " + name
  KeyRingIoFailed,      // reading or writing a key ring failed after it was opened
  ExpiredKeysInRing,    // name + " contains " + n + " expired key(s)."
  NoDefaultKey,         // "You must specify a default key with the\rConfigure button on the Main page."
  DefaultKeyNotFound,   // "Default key " + id + " not found."
  DeleteKeysQuestion,   // n + " key(s) selected.  Delete from key ring?"
  KeysCopiedToEditor,   // n + " keys copied to editor."
  KeyAdded,             // "Key for " + name + " added to key ring."
  KeysAdded,            // n + " keys added to key ring."
  KeyRingFull,          // "This key ring is full: 1000 keys maximum."
  KeyBlockBadDate,      // "Key: " + id + " has invalid expiration date."
  KeyBlockBadPrime,     // "Key: " + id + " has an invalid prime modulus."
  KeyBlockCrcFailure,   // "CRC failure for key: " + id
  KeyBlockUnreadable,   // a block whose key ID is not hexadecimal or that is cut off
  KeyNotExportable,     // a record a key text block cannot carry
};

}  // namespace tamrel::app
