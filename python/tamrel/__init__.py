# SPDX-License-Identifier: GPL-3.0-or-later
"""Reading and decrypting TMR containers, over libtamrel's C interface.

    with tamrel.open("box.tmr") as c:
        c.unlock(password="secret")
        for entry in c.entries:
            with c.open_entry(entry.name) as f:
                shutil.copyfileobj(f, sys.stdout.buffer)

Public-key containers are unlocked with a key ring: ``c.unlock(recipient="+0000A11C",
ring=tamrel.KeyRing("my.kr"), password="...")``, or share by share with
:meth:`Container.add_trustee_share`. :func:`verify` checks clear-signed texts and detached
signatures; :meth:`Container.verify_signature` a signed container's own.

Every failure raises a subclass of :class:`tamrel.Error` named after its kind
(:class:`WrongPassword`, :class:`CrcMismatch`, :class:`Truncated`, ...).
"""

from __future__ import annotations

import ctypes
import datetime
import io
import os
from dataclasses import dataclass
from typing import Iterator, Optional, TypeVar, Union

from . import _native
from ._native import lib

__all__ = [
    "Container", "Entry", "EntryReader", "open", "open_memory", "open_fd", "library_version",
    "KeyRing", "Key", "Signature", "verify",
    "Error", "IoError", "NotRecognized", "UnsupportedFormat", "Truncated", "Damaged", "WrongPassword",
    "KeyMismatch", "CrcMismatch", "InvalidSignature", "Cancelled", "UsageError", "LimitExceeded",
    "UnknownKey", "RefusedName", "Locked", "Exists", "InternalError",
]

PathLike = Union[str, "os.PathLike[str]"]


class Error(Exception):
    """A failure of the library: ``kind`` is its name (as the tool's JSON says it), ``status``
    its number, ``errno`` the system's error number when a system call failed."""

    kind = "internal"

    def __init__(self, message: str, status: int, errno: int = 0) -> None:
        super().__init__(message)
        self.message = message
        self.status = status
        self.errno = errno


class IoError(Error):
    kind = "io"


class NotRecognized(Error):
    kind = "not-recognized"


class UnsupportedFormat(Error):
    kind = "unsupported-format"


class Truncated(Error):
    kind = "truncated"


class Damaged(Error):
    kind = "damaged"


class WrongPassword(Error):
    kind = "wrong-password"


class KeyMismatch(Error):
    kind = "key-mismatch"


class CrcMismatch(Error):
    kind = "crc-failure"


class InvalidSignature(Error):
    kind = "invalid-signature"


class Cancelled(Error):
    kind = "cancelled"


class UsageError(Error):
    kind = "usage"


class LimitExceeded(Error):
    kind = "limit-exceeded"


class UnknownKey(Error):
    kind = "unknown-key"


class RefusedName(Error):
    kind = "refused-name"


class Locked(Error):
    kind = "locked"


class Exists(Error):
    kind = "exists"


class InternalError(Error):
    kind = "internal"


_BY_KIND = {cls.kind: cls for cls in Error.__subclasses__()}


def _check(status: int) -> None:
    """Raises the error of a failed call, read from the thread's last error."""
    if status == 0:
        return
    if status == 17:  # no-memory
        raise MemoryError(lib.tamrel_last_error_message().decode("utf-8", "replace"))
    kind = lib.tamrel_status_kind(status).decode()
    message = lib.tamrel_last_error_message().decode("utf-8", "replace")
    raise _BY_KIND.get(kind, InternalError)(message, status, lib.tamrel_last_error_errno())


def _text(value: Optional[bytes]) -> str:
    # Stored names are the container's own bytes: undecodable ones survive as surrogates.
    return "" if value is None else value.decode("utf-8", "surrogateescape")


def library_version() -> str:
    """The version of the libtamrel in use, as "MAJOR.MINOR.PATCH"."""
    return lib.tamrel_version().decode()


@dataclass(frozen=True)
class Entry:
    """One listed entry, as its local header states it."""

    index: int
    name: str
    short_name: str
    size: int
    stored_size: int
    method: int  # 0 stored, 1 LZSS
    dos_date: int  # MS-DOS packed date (high 16 bits) and time (low 16 bits)
    crc32: int


class EntryReader(io.RawIOBase):
    """The plaintext of one entry as a binary stream, read in chunks; its CRC-32 is checked when
    the end is reached (:class:`CrcMismatch` from the read that reaches it)."""

    def __init__(self, container: "Container", index: int) -> None:
        super().__init__()
        handle = _native._reader_p()
        _check(lib.tamrel_reader_open(ctypes.byref(handle), container._live(), index))
        self._handle: Optional[int] = handle.value
        self._container = container  # kept alive while the reader is

    def readable(self) -> bool:
        return True

    def readinto(self, buffer: "memoryview | bytearray") -> int:  # type: ignore[override]
        if self._handle is None:
            raise ValueError("I/O operation on closed entry reader")
        view = memoryview(buffer).cast("B")
        if len(view) == 0:
            return 0
        got = ctypes.c_size_t(0)
        target = (ctypes.c_char * len(view)).from_buffer(view)
        _check(lib.tamrel_reader_read(self._handle, ctypes.addressof(target), len(view), ctypes.byref(got)))
        return got.value

    def close(self) -> None:
        if self._handle is not None:
            lib.tamrel_reader_free(self._handle)
            self._handle = None
        super().close()


_HandleT = TypeVar("_HandleT", bound="_Handle")


class _Handle:
    """A handle of the library that is freed once: by :meth:`close`, at the end of a ``with``
    block, or when the object is collected."""

    _what = "object"  # what the messages call it
    _handle: Optional[int] = None  # also when the constructor failed before it had one

    @staticmethod
    def _free(handle: int) -> None:
        raise NotImplementedError

    def close(self) -> None:
        """Frees the handle; the passwords and keys it held are wiped."""
        if self._handle is not None:
            self._free(self._handle)
            self._handle = None

    def __enter__(self: _HandleT) -> _HandleT:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    def _live(self) -> int:
        if self._handle is None:
            raise ValueError(f"operation on a closed {self._what}")
        return self._handle


class Container(_Handle):
    """An open TMR container. Use as a context manager, or call :meth:`close`."""

    _what = "container"

    def __init__(self, handle: int) -> None:
        self._handle = handle

    @staticmethod
    def _free(handle: int) -> None:
        lib.tamrel_container_free(handle)

    # -- facts
    def _info(self) -> _native.ContainerInfo:
        info = _native.ContainerInfo()
        info.struct_size = ctypes.sizeof(info)
        _check(lib.tamrel_container_get_info(self._live(), ctypes.byref(info)))
        return info

    @property
    def display_name(self) -> str:
        return _text(self._info().display_name)

    @property
    def format_code(self) -> int:
        return int(self._info().format_code)

    @property
    def cipher_name(self) -> str:
        return _text(self._info().cipher_name)

    @property
    def key_form(self) -> str:
        """"password" (private-key form) or "public-key"."""
        return "public-key" if self._info().key_form == 1 else "password"

    @property
    def armored(self) -> bool:
        return bool(self._info().armored)

    @property
    def split(self) -> bool:
        return bool(self._info().split)

    @property
    def headers_encrypted(self) -> bool:
        return bool(self._info().headers_encrypted)

    @property
    def signer(self) -> Optional[str]:
        """The signer's key ID of a signed container, else None."""
        info = self._info()
        return _text(info.signer_key_id) if info.is_signed else None

    @property
    def recipients(self) -> list[str]:
        return [self._key_id(lib.tamrel_container_recipient, i) for i in range(self._info().recipient_count)]

    @property
    def trustees(self) -> list[str]:
        return [self._key_id(lib.tamrel_container_trustee, i) for i in range(self._info().trustee_count)]

    @property
    def threshold(self) -> int:
        return int(self._info().threshold)

    @property
    def listing_complete(self) -> bool:
        return bool(self._info().listing_complete)

    @property
    def unlocked(self) -> bool:
        return bool(self._info().unlocked)

    def _key_id(self, function: object, index: int) -> str:
        value = ctypes.c_char_p()
        _check(function(self._live(), index, ctypes.byref(value)))  # type: ignore[operator]
        return _text(value.value)

    @property
    def entries(self) -> list[Entry]:
        """The entries listed so far (all of them unless the listing ended early or the headers
        are encrypted and the container is not unlocked yet)."""
        result = []
        for i in range(self._info().entry_count):
            e = _native.EntryInfo()
            e.struct_size = ctypes.sizeof(e)
            _check(lib.tamrel_container_entry(self._live(), i, ctypes.byref(e)))
            result.append(Entry(i, _text(e.name), _text(e.short_name), e.size, e.stored_size, e.method,
                                e.dos_date, e.crc32))
        return result

    def __iter__(self) -> Iterator[Entry]:
        return iter(self.entries)

    def _index(self, entry: Union[str, int, Entry]) -> int:
        if isinstance(entry, Entry):
            return entry.index
        if isinstance(entry, int):
            return entry
        for e in self.entries:
            if e.name == entry:
                return e.index
        raise KeyError(entry)

    # -- keys
    def unlock(self, password: str, recipient: Optional[str] = None, ring: Optional["KeyRing"] = None) -> None:
        """Recovers the session key: from the container's password, or (public-key form) as the
        recipient whose key ID is given, with that key from ring and its password.

        Raises :class:`WrongPassword` when the password does not fit (the container stays
        locked), :class:`KeyMismatch` for a key ID that is no recipient, :class:`UnknownKey`
        for a key not in the ring."""
        if recipient is None and ring is None:
            _check(lib.tamrel_container_unlock_password(self._live(), password.encode("utf-8")))
            return
        if recipient is None or ring is None:
            raise TypeError("a recipient's unlock needs both recipient and ring")
        _check(lib.tamrel_container_unlock_recipient(self._live(), ring._live(), recipient.encode(),
                                                     password.encode("utf-8")))

    def add_trustee_share(self, ring: "KeyRing", key_id: str, password: str) -> int:
        """Hands in one trustee's share; the share that reaches the threshold unlocks the
        container. Returns the number of shares still waiting (0 once unlocked). A wrong
        password surfaces as :class:`WrongPassword` from that last share, and the round
        starts afresh."""
        held = ctypes.c_size_t(0)
        _check(lib.tamrel_container_add_trustee_share(self._live(), ring._live(), key_id.encode(),
                                                      password.encode("utf-8"), ctypes.byref(held)))
        return held.value

    @property
    def trustee_shares(self) -> int:
        """Trustee shares handed in and waiting for the threshold."""
        return int(self._info().trustee_shares)

    def verify_signature(self, ring: "KeyRing") -> str:
        """Tests every entry and checks the container's embedded signature with the signer's key
        from ring. Returns the signer's key ID when the signature is authentic; raises
        :class:`InvalidSignature` when it is not, or the failure that kept it from a verdict."""
        _check(lib.tamrel_container_verify_signature(self._live(), ring._live(), None))
        return self.signer or ""

    # -- data
    def open_entry(self, entry: Union[str, int, Entry]) -> EntryReader:
        """A binary file object reading the entry's plaintext (by name, index or Entry).

        It is unbuffered, like a file opened with buffering=0: every read goes to the library,
        so the bytes before a failure (a CRC-32 mismatch at the end) all reach the caller first.
        Read in large chunks, or wrap it in io.BufferedReader for many small reads."""
        return EntryReader(self, self._index(entry))

    def read(self, entry: Union[str, int, Entry]) -> bytes:
        """The whole plaintext of an entry."""
        with self.open_entry(entry) as f:
            return f.read()

    def test(self, entry: Union[str, int, Entry]) -> None:
        """Decrypts the entry and checks every byte and its CRC-32, keeping nothing."""
        _check(lib.tamrel_container_test(self._live(), self._index(entry)))

    def extract(self, entry: Union[str, int, Entry], directory: PathLike, overwrite: bool = False) -> None:
        """Writes the entry into directory under the bare name the tool gives it, with the tool's
        output rules (temporary file, no link followed, names refused)."""
        flags = _native.EXTRACT_OVERWRITE if overwrite else 0
        _check(lib.tamrel_container_extract(self._live(), self._index(entry), os.fsencode(directory), flags))

    def extract_all(self, directory: PathLike, overwrite: bool = False) -> None:
        """Extracts every entry into directory; stops at the first failure."""
        for e in self.entries:
            self.extract(e, directory, overwrite)


def open(path: PathLike) -> Container:  # noqa: A001 - the package's entry point, as tarfile.open
    """Opens a container file, binary or armored; a name ending in ".P01" is the first of split
    parts found by name."""
    handle = _native._container_p()
    _check(lib.tamrel_container_open(ctypes.byref(handle), os.fsencode(path)))
    return Container(handle.value)


def open_memory(data: bytes, name: Optional[str] = None) -> Container:
    """Opens a container held in memory (the bytes are copied)."""
    handle = _native._container_p()
    _check(lib.tamrel_container_open_memory(ctypes.byref(handle), data, len(data),
                                            name.encode() if name is not None else None))
    return Container(handle.value)


def open_fd(fd: int, name: Optional[str] = None) -> Container:
    """Opens a container from a descriptor, which must stay open as long as the container."""
    handle = _native._container_p()
    _check(lib.tamrel_container_open_fd(ctypes.byref(handle), fd, name.encode() if name is not None else None))
    return Container(handle.value)


@dataclass(frozen=True)
class Key:
    """One key of a key ring."""

    index: int
    key_id: str
    user_name: str
    bits: int  # 512, 1024 or 1536; 0 for a damaged record
    expiry: Optional[datetime.date]  # None when the stored date is no calendar date
    expired: bool


class KeyRing(_Handle):
    """A key ring file, read again at every use. Use as a context manager, or call
    :meth:`close`."""

    _what = "key ring"

    def __init__(self, path: PathLike) -> None:
        handle = _native._keyring_p()
        _check(lib.tamrel_keyring_open(ctypes.byref(handle), os.fsencode(path)))
        self._handle = handle.value

    @classmethod
    def create(cls, path: PathLike, replace: bool = False) -> "KeyRing":
        """Creates an empty key ring file (:class:`Exists` when there is one and replace is
        false) and opens it."""
        ring = cls.__new__(cls)
        handle = _native._keyring_p()
        flags = _native.KEYRING_REPLACE if replace else 0
        _check(lib.tamrel_keyring_create(ctypes.byref(handle), os.fsencode(path), flags))
        ring._handle = handle.value
        return ring

    @staticmethod
    def _free(handle: int) -> None:
        lib.tamrel_keyring_free(handle)

    def __len__(self) -> int:
        count = ctypes.c_size_t(0)
        _check(lib.tamrel_keyring_count(self._live(), ctypes.byref(count)))
        return count.value

    def key(self, index: int) -> Key:
        info = _native.KeyInfo()
        info.struct_size = ctypes.sizeof(info)
        _check(lib.tamrel_keyring_key(self._live(), index, ctypes.byref(info)))
        try:
            expiry: Optional[datetime.date] = datetime.date(info.expiry_year, info.expiry_month, info.expiry_day)
        except ValueError:
            expiry = None
        return Key(index, _text(info.key_id), _text(info.user_name), info.bits, expiry, bool(info.expired))

    @property
    def keys(self) -> list[Key]:
        return [self.key(i) for i in range(len(self))]

    def __iter__(self) -> Iterator[Key]:
        return iter(self.keys)

    def import_text(self, text: Union[str, bytes]) -> tuple[int, int]:
        """Imports every key text block of text; returns (keys added, blocks refused)."""
        data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
        added = ctypes.c_size_t(0)
        refused = ctypes.c_size_t(0)
        _check(lib.tamrel_keyring_import(self._live(), data, len(data), ctypes.byref(added), ctypes.byref(refused)))
        return added.value, refused.value

    def export(self, key_id: Optional[str] = None) -> str:
        """The key text blocks of the keys with that key ID (None: every key)."""
        text = ctypes.c_void_p()
        size = ctypes.c_size_t(0)
        _check(lib.tamrel_keyring_export(self._live(), key_id.encode() if key_id is not None else None,
                                         ctypes.byref(text), ctypes.byref(size)))
        return ctypes.string_at(text.value, size.value).decode("utf-8", "surrogateescape") if size.value else ""


@dataclass(frozen=True)
class Signature:
    """What :func:`verify` found: "clear-signed" or "detached", the signer's key ID, and the
    signature's name."""

    kind: str
    signer: str
    name: str


def verify(signature: Union[PathLike, bytes], ring: KeyRing, key_id: Optional[str] = None,
           document: Optional[PathLike] = None, name: Optional[str] = None) -> Signature:
    """Verifies a clear-signed text or a detached signature (a file, or its bytes) with a key of
    ring: key_id, or the key the signature names. A detached signature needs the signed
    document's path. Returns the signature's facts when it is authentic; raises
    :class:`InvalidSignature` when it is not, or the failure that kept it from a verdict."""
    handle = _native._signature_p()
    if isinstance(signature, bytes):
        _check(lib.tamrel_signature_open_memory(ctypes.byref(handle), signature, len(signature),
                                                name.encode() if name is not None else None))
    else:
        _check(lib.tamrel_signature_open(ctypes.byref(handle), os.fsencode(signature)))
    try:
        info = _native.SignatureInfo()
        info.struct_size = ctypes.sizeof(info)
        _check(lib.tamrel_signature_get_info(handle.value, ctypes.byref(info)))
        facts = Signature("detached" if info.kind == _native.SIGNATURE_DETACHED else "clear-signed",
                          _text(info.signer_key_id), _text(info.display_name))
        _check(lib.tamrel_signature_verify(handle.value, ring._live(),
                                           key_id.encode() if key_id is not None else None,
                                           os.fsencode(document) if document is not None else None, None))
        return facts
    finally:
        lib.tamrel_signature_free(handle.value)
