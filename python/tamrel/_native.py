# SPDX-License-Identifier: GPL-3.0-or-later
"""The C interface of libtamrel as ctypes declarations: types, prototypes and loading."""

from __future__ import annotations

import ctypes
import os

c_size_t = ctypes.c_size_t


class ContainerInfo(ctypes.Structure):
    """tamrel_container_info; struct_size tells the library how much of it this caller knows."""

    _fields_ = [
        ("struct_size", c_size_t),
        ("display_name", ctypes.c_char_p),
        ("format_code", ctypes.c_int),
        ("cipher", ctypes.c_int),
        ("cipher_name", ctypes.c_char_p),
        ("key_form", ctypes.c_int),
        ("armored", ctypes.c_int),
        ("split", ctypes.c_int),
        ("headers_encrypted", ctypes.c_int),
        ("case_sensitive", ctypes.c_int),
        ("is_signed", ctypes.c_int),
        ("signer_key_id", ctypes.c_char_p),
        ("recipient_count", c_size_t),
        ("trustee_count", c_size_t),
        ("threshold", ctypes.c_int),
        ("entry_count", c_size_t),
        ("stated_entry_count", c_size_t),
        ("listing_complete", ctypes.c_int),
        ("unlocked", ctypes.c_int),
    ]


class EntryInfo(ctypes.Structure):
    """tamrel_entry_info."""

    _fields_ = [
        ("struct_size", c_size_t),
        ("name", ctypes.c_char_p),
        ("short_name", ctypes.c_char_p),
        ("size", ctypes.c_int64),
        ("stored_size", ctypes.c_int64),
        ("method", ctypes.c_int),
        ("dos_date", ctypes.c_uint32),
        ("crc32", ctypes.c_uint32),
    ]


EXTRACT_OVERWRITE = 1

_container_p = ctypes.c_void_p
_reader_p = ctypes.c_void_p


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    int_ = ctypes.c_int
    str_ = ctypes.c_char_p
    prototypes = {
        "tamrel_status_kind": (str_, [int_]),
        "tamrel_last_error": (int_, []),
        "tamrel_last_error_kind": (str_, []),
        "tamrel_last_error_message": (str_, []),
        "tamrel_last_error_errno": (int_, []),
        "tamrel_clear_error": (None, []),
        "tamrel_version": (str_, []),
        "tamrel_version_number": (int_, []),
        "tamrel_container_open": (int_, [ctypes.POINTER(_container_p), str_]),
        "tamrel_container_open_fd": (int_, [ctypes.POINTER(_container_p), int_, str_]),
        "tamrel_container_open_memory": (int_, [ctypes.POINTER(_container_p), ctypes.c_void_p, c_size_t, str_]),
        "tamrel_container_free": (None, [_container_p]),
        "tamrel_container_get_info": (int_, [_container_p, ctypes.POINTER(ContainerInfo)]),
        "tamrel_container_recipient": (int_, [_container_p, c_size_t, ctypes.POINTER(str_)]),
        "tamrel_container_trustee": (int_, [_container_p, c_size_t, ctypes.POINTER(str_)]),
        "tamrel_container_entry": (int_, [_container_p, c_size_t, ctypes.POINTER(EntryInfo)]),
        "tamrel_container_unlock_password": (int_, [_container_p, str_]),
        "tamrel_reader_open": (int_, [ctypes.POINTER(_reader_p), _container_p, c_size_t]),
        "tamrel_reader_read": (int_, [_reader_p, ctypes.c_void_p, c_size_t, ctypes.POINTER(c_size_t)]),
        "tamrel_reader_free": (None, [_reader_p]),
        "tamrel_container_test": (int_, [_container_p, c_size_t]),
        "tamrel_container_extract": (int_, [_container_p, c_size_t, str_, ctypes.c_uint]),
        "tamrel_container_extract_fd": (int_, [_container_p, c_size_t, int_]),
    }
    for name, (restype, argtypes) in prototypes.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    return lib


def _load() -> ctypes.CDLL:
    # TAMREL_LIBRARY names a library outside the loader's path (a build tree).
    return _declare(ctypes.CDLL(os.environ.get("TAMREL_LIBRARY") or "libtamrel.so.1"))


lib = _load()
