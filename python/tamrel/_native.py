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
        ("trustee_shares", c_size_t),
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


class KeyInfo(ctypes.Structure):
    """tamrel_key_info."""

    _fields_ = [
        ("struct_size", c_size_t),
        ("key_id", ctypes.c_char_p),
        ("user_name", ctypes.c_char_p),
        ("bits", ctypes.c_int),
        ("expiry_year", ctypes.c_int),
        ("expiry_month", ctypes.c_int),
        ("expiry_day", ctypes.c_int),
        ("expired", ctypes.c_int),
    ]


class SignatureInfo(ctypes.Structure):
    """tamrel_signature_info."""

    _fields_ = [
        ("struct_size", c_size_t),
        ("display_name", ctypes.c_char_p),
        ("kind", ctypes.c_int),
        ("signer_key_id", ctypes.c_char_p),
    ]


EXTRACT_OVERWRITE = 1
KEYRING_REPLACE = 1
SIGNATURE_CLEAR_SIGNED = 1
SIGNATURE_DETACHED = 2

_container_p = ctypes.c_void_p
_reader_p = ctypes.c_void_p
_keyring_p = ctypes.c_void_p
_signature_p = ctypes.c_void_p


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
        "tamrel_container_unlock_recipient": (int_, [_container_p, _keyring_p, str_, str_]),
        "tamrel_container_add_trustee_share": (int_, [_container_p, _keyring_p, str_, str_, ctypes.POINTER(c_size_t)]),
        "tamrel_container_verify_signature": (int_, [_container_p, _keyring_p, ctypes.POINTER(int_)]),
        "tamrel_signature_open": (int_, [ctypes.POINTER(_signature_p), str_]),
        "tamrel_signature_open_memory": (int_, [ctypes.POINTER(_signature_p), ctypes.c_void_p, c_size_t, str_]),
        "tamrel_signature_free": (None, [_signature_p]),
        "tamrel_signature_get_info": (int_, [_signature_p, ctypes.POINTER(SignatureInfo)]),
        "tamrel_signature_verify": (int_, [_signature_p, _keyring_p, str_, str_, ctypes.POINTER(int_)]),
        "tamrel_signature_verify_fd": (int_, [_signature_p, _keyring_p, str_, int_, ctypes.POINTER(int_)]),
        "tamrel_keyring_open": (int_, [ctypes.POINTER(_keyring_p), str_]),
        "tamrel_keyring_create": (int_, [ctypes.POINTER(_keyring_p), str_, ctypes.c_uint]),
        "tamrel_keyring_free": (None, [_keyring_p]),
        "tamrel_keyring_count": (int_, [_keyring_p, ctypes.POINTER(c_size_t)]),
        "tamrel_keyring_key": (int_, [_keyring_p, c_size_t, ctypes.POINTER(KeyInfo)]),
        "tamrel_keyring_import": (int_, [_keyring_p, ctypes.c_char_p, c_size_t, ctypes.POINTER(c_size_t),
                                         ctypes.POINTER(c_size_t)]),
        "tamrel_keyring_export": (int_, [_keyring_p, str_, ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(c_size_t)]),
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
