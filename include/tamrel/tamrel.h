/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * libtamrel: reading and decrypting TMR containers from any program.
 *
 * Shape of the interface:
 * - Opaque handles made and freed by the library: a container (tamrel_container_open*, freed
 *   with tamrel_container_free), a reader of one entry (tamrel_reader_open, freed with
 *   tamrel_reader_free), a key ring (tamrel_keyring_open or _create, freed with
 *   tamrel_keyring_free) and a signature (tamrel_signature_open*, freed with
 *   tamrel_signature_free). No structure layout of the library is visible.
 * - Every call that can fail returns a tamrel_status; results come back through
 *   out-parameters, which come first after the handle. TAMREL_OK is 0.
 * - The last failure of the calling thread stays readable through tamrel_last_error_kind,
 *   tamrel_last_error_message and tamrel_last_error_errno until the next failing call on that
 *   thread. A successful call leaves it as it was.
 * - Nothing ever asks: the caller reads what a container needs (its facts) and supplies it
 *   (a password, a recipient's key and password, trustees' keys and passwords). Nothing is
 *   printed.
 * - A handle is used by one thread at a time; distinct handles may be used on distinct
 *   threads at once.
 * - Strings are UTF-8 or the container's own bytes, NUL-terminated. Strings the library
 *   returns belong to the handle they came from and stay valid until it is freed, unless a
 *   call says otherwise.
 * - Passwords handed in are copied, and the copies (with the keys derived from them) are
 *   wiped once used, and at the latest when the container is freed.
 */
#ifndef TAMREL_TAMREL_H
#define TAMREL_TAMREL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TAMREL_BUILDING_LIBRARY) && defined(__GNUC__)
#define TAMREL_API __attribute__((visibility("default")))
#else
#define TAMREL_API
#endif

/* The version of this header; tamrel_version gives the library's. */
#define TAMREL_VERSION_MAJOR 1
#define TAMREL_VERSION_MINOR 0
#define TAMREL_VERSION_PATCH 0

/* ---- Statuses and the last error ---------------------------------------------------------- */

/* What a call did. Each failure has a kind name (tamrel_status_kind), the same names the
 * command-line tool writes in its JSON documents. New statuses may be added: treat an unknown
 * one as a failure. */
typedef enum tamrel_status {
  TAMREL_OK = 0,
  TAMREL_ERROR_IO = 1,                 /* "io": a file could not be opened, read or written (errno kept) */
  TAMREL_ERROR_NOT_RECOGNIZED = 2,     /* "not-recognized": not a TMR container */
  TAMREL_ERROR_UNSUPPORTED_FORMAT = 3, /* "unsupported-format": a format code, record or method not read */
  TAMREL_ERROR_TRUNCATED = 4,          /* "truncated": the input ends before a record or the data is complete */
  TAMREL_ERROR_DAMAGED = 5,            /* "damaged": complete but inconsistent */
  TAMREL_ERROR_WRONG_PASSWORD = 6,     /* "wrong-password": the password or key does not fit */
  TAMREL_ERROR_KEY_MISMATCH = 7,       /* "key-mismatch": the key given is not the one the container names */
  TAMREL_ERROR_CRC_FAILURE = 8,        /* "crc-failure": an entry's CRC-32 differs from the stored one */
  TAMREL_ERROR_INVALID_SIGNATURE = 9,  /* "invalid-signature" */
  TAMREL_ERROR_CANCELLED = 10,         /* "cancelled" */
  TAMREL_ERROR_USAGE = 11,             /* "usage": a null handle, an index out of range, a call out of order */
  TAMREL_ERROR_LIMIT_EXCEEDED = 12,    /* "limit-exceeded": more files, entries or bytes than are taken */
  TAMREL_ERROR_UNKNOWN_KEY = 13,       /* "unknown-key" */
  TAMREL_ERROR_REFUSED_NAME = 14,      /* "refused-name": a stored name that cannot be a file name here */
  TAMREL_ERROR_LOCKED = 15,            /* "locked": the container needs its password or key first */
  TAMREL_ERROR_EXISTS = 16,            /* "exists": the output exists and was kept */
  TAMREL_ERROR_NO_MEMORY = 17,         /* "no-memory" */
  TAMREL_ERROR_INTERNAL = 18           /* "internal": a fault of the library */
} tamrel_status;

/* The kind name of a status ("ok" for TAMREL_OK, "internal" for an unknown value); a static string. */
TAMREL_API const char* tamrel_status_kind(int status);

/* The last failure of the calling thread: its status (TAMREL_OK when none), kind name, message
 * (the text the desktop program would show, "\n" between lines; "" when none) and errno (0
 * when the failure was no system call's). The strings stay valid until the next call of the
 * library on this thread. */
TAMREL_API int tamrel_last_error(void);
TAMREL_API const char* tamrel_last_error_kind(void);
TAMREL_API const char* tamrel_last_error_message(void);
TAMREL_API int tamrel_last_error_errno(void);
/* Forgets the calling thread's last failure. */
TAMREL_API void tamrel_clear_error(void);

/* ---- Version ----------------------------------------------------------------------------- */

/* The library's version as "MAJOR.MINOR.PATCH"; a static string. */
TAMREL_API const char* tamrel_version(void);
/* The same as MAJOR * 10000 + MINOR * 100 + PATCH. */
TAMREL_API int tamrel_version_number(void);

/* ---- Containers --------------------------------------------------------------------------- */

typedef struct tamrel_container tamrel_container;

/* Opens a container file, binary or armored. A name ending in ".P01" (any case) is the first
 * part of a split container: the parts after it are found by name (NAME.P02, ...) as they are
 * needed. A named pipe is read once and kept in an unlinked temporary file. On success *out is
 * a new handle; on failure *out is NULL. Failures: io, not-recognized, unsupported-format,
 * truncated, damaged, limit-exceeded. A container whose listing ended early still opens (see
 * tamrel_container_info's listing_complete). */
TAMREL_API int tamrel_container_open(tamrel_container** out, const char* path);

/* The same from an open descriptor, which stays the caller's and must stay open until the
 * handle is freed. A regular file standing at offset 0 is read with positioned reads; anything
 * else (a pipe, a file already read from) is read once from where it stands and kept in an
 * unlinked temporary file. display_name names it in messages (NULL: "descriptor"). Never split. */
TAMREL_API int tamrel_container_open_fd(tamrel_container** out, int fd, const char* display_name);

/* The same from bytes in memory, which are copied: the caller may free them on return.
 * display_name as for tamrel_container_open_fd (NULL: "memory"). */
TAMREL_API int tamrel_container_open_memory(tamrel_container** out, const void* data, size_t size,
                                            const char* display_name);

/* Frees the handle, its open readers' resources, and wipes the passwords and keys it held.
 * NULL is accepted. Readers of this container must be freed first. */
TAMREL_API void tamrel_container_free(tamrel_container* container);

/* Key forms. */
#define TAMREL_KEY_FORM_PASSWORD 0   /* private-key form: one password */
#define TAMREL_KEY_FORM_PUBLIC_KEY 1 /* public-key form: recipients' or trustees' keys */

/* Ciphers. */
#define TAMREL_CIPHER_PC1 0
#define TAMREL_CIPHER_CAST 1
#define TAMREL_CIPHER_BLOWFISH 2
#define TAMREL_CIPHER_CASCADE 3

/* The facts of an open container. The caller sets struct_size to sizeof(tamrel_container_info)
 * before the call (TAMREL_CONTAINER_INFO_INIT, which zeroes the rest without a warning in C
 * and C++); the library fills the fields that size covers,
 * so a program built against this header keeps working with later libraries whose structure
 * has grown. Strings belong to the container handle. */
typedef struct tamrel_container_info {
  size_t struct_size;
  const char* display_name;  /* the file name without directory, or the given display name */
  int format_code;           /* 3..12 */
  int cipher;                /* TAMREL_CIPHER_* */
  const char* cipher_name;   /* "160-bit Blowfish", ... */
  int key_form;              /* TAMREL_KEY_FORM_* */
  int armored;               /* 1: ASCII armor; 0: binary */
  int split;                 /* 1: armor in split parts */
  int headers_encrypted;     /* 1: the entries are listed only after unlocking */
  int case_sensitive;        /* private-key form: 1 when the password's case matters */
  int is_signed;             /* 1: an embedded signature follows the header */
  const char* signer_key_id; /* "+0000002F" style; NULL when not signed */
  size_t recipient_count;    /* public-key form; tamrel_container_recipient gives each key ID */
  size_t trustee_count;
  int threshold;             /* trustees needed together */
  size_t entry_count;        /* entries listed so far (tamrel_container_entry) */
  size_t stated_entry_count; /* what the header says */
  int listing_complete;      /* 1: every stated entry was listed */
  int unlocked;              /* 1: the session key is known: entries can be read */
  size_t trustee_shares;     /* trustee shares handed in and waiting for the threshold */
} tamrel_container_info;

/* clang-format off */
#ifdef __cplusplus
#define TAMREL_CONTAINER_INFO_INIT ([] { tamrel_container_info i_{}; i_.struct_size = sizeof i_; return i_; }())
#else
#define TAMREL_CONTAINER_INFO_INIT {.struct_size = sizeof(tamrel_container_info)}
#endif
/* clang-format on */

/* Fills *info (see tamrel_container_info). Failure: usage (NULL arguments, struct_size too small). */
TAMREL_API int tamrel_container_get_info(const tamrel_container* container, tamrel_container_info* info);

/* The key ID of recipient or trustee entry `index` (0-based, in the container's order), as
 * "+0000002F". Failure: usage (index out of range). */
TAMREL_API int tamrel_container_recipient(const tamrel_container* container, size_t index, const char** key_id);
TAMREL_API int tamrel_container_trustee(const tamrel_container* container, size_t index, const char** key_id);

/* Compression methods. */
#define TAMREL_METHOD_STORED 0
#define TAMREL_METHOD_LZSS 1

/* One listed entry, as its local header states it (struct_size as for tamrel_container_info:
 * TAMREL_ENTRY_INFO_INIT). Strings belong to the container handle. */
typedef struct tamrel_entry_info {
  size_t struct_size;
  const char* name;       /* the long name, or the short name when there is none */
  const char* short_name; /* the 8.3 name */
  int64_t size;           /* plaintext bytes as stored (a signed 32-bit field) */
  int64_t stored_size;    /* bytes of stored data */
  int method;             /* TAMREL_METHOD_*, or another value the library cannot decode */
  uint32_t dos_date;      /* MS-DOS packed date (high 16 bits) and time (low 16 bits) */
  uint32_t crc32;         /* the CRC-32 the plaintext must have */
} tamrel_entry_info;

/* clang-format off */
#ifdef __cplusplus
#define TAMREL_ENTRY_INFO_INIT ([] { tamrel_entry_info i_{}; i_.struct_size = sizeof i_; return i_; }())
#else
#define TAMREL_ENTRY_INFO_INIT {.struct_size = sizeof(tamrel_entry_info)}
#endif
/* clang-format on */

/* Fills *info for entry `index` (0-based, below entry_count). Failure: usage. */
TAMREL_API int tamrel_container_entry(const tamrel_container* container, size_t index, tamrel_entry_info* info);

/* ---- Unlocking ----------------------------------------------------------------------------- */

/* Recovers the session key of a private-key container from its password (as typed; the
 * container says whether case matters). A container with encrypted headers lists its entries
 * now. Failures: wrong-password (the container stays locked and may be tried again), usage (a
 * public-key container, or NULL), and the listing's failures. Unlocking an unlocked container
 * does nothing and succeeds. */
TAMREL_API int tamrel_container_unlock_password(tamrel_container* container, const char* password);

/* Key rings: see "Key rings" below. */
typedef struct tamrel_keyring tamrel_keyring;

/* Recovers the session key of a public-key container as recipient: key_id names the recipient
 * entry ("+0000002F", or its eight hexadecimal digits alone), whose public key must be in ring;
 * password is that key's. A container with encrypted headers lists its entries now. Failures:
 * wrong-password ("Password is incorrect"; the container stays locked), key-mismatch (no
 * recipient entry of that key ID), unknown-key (the key is not in the ring), damaged (the key
 * record cannot be used), io (the ring cannot be read), usage (a private-key container, NULL,
 * an empty password, a key_id that is no key ID). Unlocking an unlocked container does
 * nothing and succeeds. */
TAMREL_API int tamrel_container_unlock_recipient(tamrel_container* container, const tamrel_keyring* ring,
                                                 const char* key_id, const char* password);

/* Hands in one trustee's share: key_id names a trustee entry not handed in yet, whose public
 * key must be in ring; password is that key's. Shares are kept (their passwords wiped with the
 * handle) until there are as many as the threshold; the call that reaches it recovers the
 * session key and lists encrypted headers. *held (may be NULL) is then the number of shares
 * still kept: 0 once unlocked, or after the final share failed, since a failed round starts
 * afresh. Failures as tamrel_container_unlock_recipient's, and wrong-password ("At least 1
 * trustee password was incorrect") from the share that reaches the threshold, usage for a
 * trustee handed in twice ("Trustee key ... was already selected."), damaged for a threshold
 * no trustees can reach. */
TAMREL_API int tamrel_container_add_trustee_share(tamrel_container* container, const tamrel_keyring* ring,
                                                  const char* key_id, const char* password, size_t* held);

/* ---- Reading entries ----------------------------------------------------------------------- */

typedef struct tamrel_reader tamrel_reader;

/* Opens entry `index` of an unlocked container for reading its plaintext as a stream. One
 * reader per container at a time; while it is open, the container's test and extract calls
 * fail with usage. Failures: locked, usage, truncated, damaged, unsupported-format (an unknown
 * compression method), io. */
TAMREL_API int tamrel_reader_open(tamrel_reader** out, tamrel_container* container, size_t index);

/* Reads up to `size` bytes of plaintext into buffer and sets *got to their count. *got is 0
 * only at the end of the entry; the call that reaches the end checks the CRC-32 and returns
 * crc-failure when it differs (after every byte was delivered). Memory use does not grow with
 * the entry's size. Failures: truncated, io, crc-failure; after a failure or the end, each
 * call returns the same status again. */
TAMREL_API int tamrel_reader_read(tamrel_reader* reader, void* buffer, size_t size, size_t* got);

/* Frees the reader, at any point of the entry. NULL is accepted. */
TAMREL_API void tamrel_reader_free(tamrel_reader* reader);

/* ---- Testing and extracting ---------------------------------------------------------------- */

/* Decrypts entry `index` and checks every byte and its CRC-32, keeping nothing. Failures:
 * locked, crc-failure, truncated, damaged, unsupported-format, io, usage. */
TAMREL_API int tamrel_container_test(tamrel_container* container, size_t index);

/* Flags of tamrel_container_extract. */
#define TAMREL_EXTRACT_OVERWRITE 1u /* an existing file of the output's name is replaced */

/* Decrypts entry `index` into `directory` under the bare name the tool gives it (the stored
 * name's last component), with the tool's safety rules: the file is written under a temporary
 * name and takes its name only once complete (nothing is left behind on a failure), a link of
 * that name is replaced and never followed, nothing is written outside the directory, and the
 * file gets the entry's date. Failures: refused-name (a name holding control characters;
 * nothing written), damaged (a name that cannot be a file name, such as ".."), exists (without
 * TAMREL_EXTRACT_OVERWRITE; the existing file is kept), crc-failure (the file is kept, as the
 * tool keeps it), locked, io, truncated, unsupported-format, usage. */
TAMREL_API int tamrel_container_extract(tamrel_container* container, size_t index, const char* directory,
                                        unsigned flags);

/* Decrypts entry `index` into an open descriptor (a file, a pipe), which stays the caller's.
 * Failures as tamrel_container_test's, and io when a write fails. */
TAMREL_API int tamrel_container_extract_fd(tamrel_container* container, size_t index, int fd);

/* ---- Signatures ---------------------------------------------------------------------------- */

/* Verdicts on a signature. */
#define TAMREL_VERDICT_NONE 0      /* no verdict was reached (see the status) */
#define TAMREL_VERDICT_AUTHENTIC 1 /* "VERIFIED: Signature is authentic." */
#define TAMREL_VERDICT_INVALID 2   /* "ERROR: Signature is invalid." */

/* Decrypts every entry of a signed container, keeping nothing (as tamrel_container_test), and
 * checks its embedded signature with the signer's key (tamrel_container_info's signer_key_id)
 * from ring. *verdict (may be NULL) gets the verdict. Returns TAMREL_OK for an authentic
 * signature and invalid-signature for an invalid one; other failures: usage (not signed, a
 * reader open, NULL), locked, unknown-key (the signer's key is not in the ring), damaged (the
 * key record cannot be used), and each entry's failures (crc-failure, truncated, ...), after
 * which no verdict is reached. */
TAMREL_API int tamrel_container_verify_signature(tamrel_container* container, const tamrel_keyring* ring, int* verdict);

typedef struct tamrel_signature tamrel_signature;

/* Signature kinds. */
#define TAMREL_SIGNATURE_CLEAR_SIGNED 1 /* a signed message with its signature after it */
#define TAMREL_SIGNATURE_DETACHED 2     /* a signature alone: the signed document is a file of its own */

/* Opens a clear-signed text or a detached signature from a file (a named pipe is read once,
 * here), or from bytes in memory (copied; display_name names them in messages, NULL:
 * "memory"). The text is read within the limits of the tool's editor. Failures: io,
 * not-recognized ("No signature found in NAME."), damaged (a message header with no signature
 * after it), limit-exceeded. */
TAMREL_API int tamrel_signature_open(tamrel_signature** out, const char* path);
TAMREL_API int tamrel_signature_open_memory(tamrel_signature** out, const void* text, size_t size,
                                            const char* display_name);
/* NULL is accepted. */
TAMREL_API void tamrel_signature_free(tamrel_signature* signature);

/* The facts of a signature (struct_size as for tamrel_container_info:
 * TAMREL_SIGNATURE_INFO_INIT). Strings belong to the signature handle. */
typedef struct tamrel_signature_info {
  size_t struct_size;
  const char* display_name;
  int kind;                  /* TAMREL_SIGNATURE_* */
  const char* signer_key_id; /* as the signature names it */
} tamrel_signature_info;

/* clang-format off */
#ifdef __cplusplus
#define TAMREL_SIGNATURE_INFO_INIT ([] { tamrel_signature_info i_{}; i_.struct_size = sizeof i_; return i_; }())
#else
#define TAMREL_SIGNATURE_INFO_INIT {.struct_size = sizeof(tamrel_signature_info)}
#endif
/* clang-format on */

TAMREL_API int tamrel_signature_get_info(const tamrel_signature* signature, tamrel_signature_info* info);

/* Verifies the signature with a key of ring: key_id names it (NULL: the key the signature
 * names). A detached signature needs its signed document: document_path names the file (NULL
 * for a clear-signed text); the _fd variant reads it from a descriptor, which stays the
 * caller's, from where it stands (-1 for none). *verdict (may be NULL) gets the verdict.
 * Returns TAMREL_OK for an authentic signature and invalid-signature for an invalid one; other
 * failures: unknown-key (no such key in the ring), key-mismatch ("Public key mismatch..."), usage
 * (a detached signature without a document, NULL), damaged (an unusable key record or an
 * unreadable signature line), io, limit-exceeded. An expired key still verifies. */
TAMREL_API int tamrel_signature_verify(tamrel_signature* signature, const tamrel_keyring* ring, const char* key_id,
                                       const char* document_path, int* verdict);
TAMREL_API int tamrel_signature_verify_fd(tamrel_signature* signature, const tamrel_keyring* ring, const char* key_id,
                                          int document_fd, int* verdict);

/* ---- Key rings ----------------------------------------------------------------------------- */

/* Opens a key ring file. The handle keeps its name only: every call reads the file as it is
 * then, so a key ring changed by another program is seen as changed (hence no pipes). Failures:
 * io ("Error opening NAME", also for what is no regular file), unsupported-format
 * ("Unrecognized format in NAME"), limit-exceeded (more keys than a key ring takes). */
TAMREL_API int tamrel_keyring_open(tamrel_keyring** out, const char* path);

/* Flags of tamrel_keyring_create. */
#define TAMREL_KEYRING_REPLACE 1u /* an existing file of that name is replaced */

/* Creates an empty key ring file and opens it. Failures: exists (without
 * TAMREL_KEYRING_REPLACE; the file is kept), io. */
TAMREL_API int tamrel_keyring_create(tamrel_keyring** out, const char* path, unsigned flags);

/* NULL is accepted. */
TAMREL_API void tamrel_keyring_free(tamrel_keyring* ring);

/* The number of keys in the ring now. Failures: io, unsupported-format, limit-exceeded. */
TAMREL_API int tamrel_keyring_count(tamrel_keyring* ring, size_t* count);

/* The facts of one key (struct_size as for tamrel_container_info: TAMREL_KEY_INFO_INIT). The
 * strings belong to the ring handle and stay valid until its next tamrel_keyring_key call. */
typedef struct tamrel_key_info {
  size_t struct_size;
  const char* key_id;    /* "+0000002F" */
  const char* user_name; /* as stored */
  int bits;              /* 512, 1024 or 1536; 0 for a damaged record */
  int expiry_year;       /* the date the key expires on */
  int expiry_month;      /* 1..12 */
  int expiry_day;        /* 1..31 */
  int expired;           /* 1 when that date has passed (local time) */
} tamrel_key_info;

/* clang-format off */
#ifdef __cplusplus
#define TAMREL_KEY_INFO_INIT ([] { tamrel_key_info i_{}; i_.struct_size = sizeof i_; return i_; }())
#else
#define TAMREL_KEY_INFO_INIT {.struct_size = sizeof(tamrel_key_info)}
#endif
/* clang-format on */

/* Key `index` (0-based, in the ring's order). Failures: usage (index out of range), io. */
TAMREL_API int tamrel_keyring_key(tamrel_keyring* ring, size_t index, tamrel_key_info* info);

/* Imports every key text block in text (size bytes, not NUL-terminated) into the ring, as the
 * tool's import does (P and G rebuilt, each record's CRC checked, the ring's order kept, the
 * change written whole). *added and *refused (each may be NULL) get the number of keys added
 * and of blocks refused. Failures: limit-exceeded (a text larger than the tool's editor takes,
 * or a full ring), io; refused blocks are no failure. */
TAMREL_API int tamrel_keyring_import(tamrel_keyring* ring, const char* text, size_t size, size_t* added,
                                     size_t* refused);

/* The key text blocks of the keys whose key ID is key_id (NULL: every key), each after an
 * empty line, with "\n" line ends. *text belongs to the ring handle and stays valid until its
 * next export; *size (may be NULL) gets its length. Failures: unknown-key (no such key), usage
 * (a key_id that is no key ID), io, damaged (a record no key text block can carry). */
TAMREL_API int tamrel_keyring_export(tamrel_keyring* ring, const char* key_id, const char** text, size_t* size);

#ifdef __cplusplus
}
#endif

#endif /* TAMREL_TAMREL_H */
