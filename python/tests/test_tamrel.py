# SPDX-License-Identifier: GPL-3.0-or-later
"""The Python package over libtamrel: forms, facts, streaming, every failure kind as its
exception, extraction's rules, handles used after closing or left to the collector, and two
containers read on two threads at once."""

import gc
import hashlib
import io
import os
import shutil
import threading

import pytest

import tamrel

FORMS = ["box.tmr", "box.asc", "BOX.P01", "memory", "descriptor"]


def open_form(boxes, form):
    if form == "memory":
        return tamrel.open_memory((boxes / "box.tmr").read_bytes(), "inbox")
    if form == "descriptor":
        fd = os.open(boxes / "box.tmr", os.O_RDONLY)
        c = tamrel.open_fd(fd, "fd box")
        # Freed before the descriptor it reads from closes.
        c._fd = fd  # type: ignore[attr-defined]
        return c
    return tamrel.open(boxes / form)


def close_form(c):
    c.close()
    fd = getattr(c, "_fd", None)
    if fd is not None:
        os.close(fd)


@pytest.mark.parametrize("form", FORMS)
def test_forms_list_unlock_and_read(boxes, expected, form):
    c = open_form(boxes, form)
    try:
        assert c.format_code == 7
        assert c.key_form == "password"
        assert c.armored == (form in ("box.asc", "BOX.P01"))
        assert c.split == (form == "BOX.P01")
        assert c.signer is None and c.recipients == [] and c.listing_complete
        assert [e.name for e in c.entries] == ["data.bin", "notes/register.txt"]
        register = c.entries[1]
        assert register.method == 1 and register.size == len(expected["register.txt"])
        assert register.stored_size < register.size
        with pytest.raises(tamrel.Locked):
            c.read("data.bin")
        with pytest.raises(tamrel.WrongPassword) as wrong:
            c.unlock(password="Secret")
        assert str(wrong.value) == "Password is incorrect"
        assert wrong.value.kind == "wrong-password" and isinstance(wrong.value, tamrel.Error)
        assert not c.unlocked
        c.unlock(password="secret")
        assert c.unlocked
        assert c.read("data.bin") == expected["data.bin"]
        assert c.read(register) == expected["register.txt"]
    finally:
        close_form(c)


@pytest.mark.parametrize("chunk", [4097, 1 << 20])
def test_streaming_equals_whole_read(boxes, expected, chunk):
    with tamrel.open(boxes / "big.tmr") as c:
        c.unlock("secret")
        digest = hashlib.sha256()
        with c.open_entry("big.bin") as f:
            while True:
                piece = f.read(chunk)
                if not piece:
                    break
                assert len(piece) <= chunk
                digest.update(piece)
        assert digest.digest() == hashlib.sha256(expected["big.bin"]).digest()
        out = io.BytesIO()
        with c.open_entry(0) as f:
            shutil.copyfileobj(f, out, 1 << 20)
        assert out.getvalue() == expected["big.bin"]


@pytest.mark.parametrize(
    "box, action, error, message",
    [
        ("crc.tmr", "read", tamrel.CrcMismatch, "CRC-32 failure for register.txt"),
        ("crc.tmr", "test", tamrel.CrcMismatch, "CRC-32 failure for register.txt"),
        ("cut.tmr", "read", tamrel.Truncated, "Unexpected end of file reached."),
        ("method.tmr", "read", tamrel.UnsupportedFormat, "Unknown compression method for data.bin"),
        ("plain.txt", "open", tamrel.NotRecognized, "plain.txt is not a valid TMR file."),
        ("missing.tmr", "open", tamrel.IoError, "Error opening missing.tmr"),
    ],
)
def test_every_failure_kind_is_its_exception(boxes, box, action, error, message):
    with pytest.raises(error) as caught:
        with tamrel.open(boxes / box) as c:
            c.unlock("secret")
            index = 1 if box == "crc.tmr" else 0
            if action == "test":
                c.test(index)
            else:
                c.read(index)
    assert str(caught.value) == message
    assert caught.value.kind == error.kind
    if error is tamrel.IoError:
        assert caught.value.errno == 2


def test_crc_failure_comes_after_every_byte(boxes, expected):
    with tamrel.open(boxes / "crc.tmr") as c:
        c.unlock("secret")
        got = bytearray()
        with c.open_entry(1) as f:
            with pytest.raises(tamrel.CrcMismatch):
                while piece := f.read(1000):
                    got += piece
        assert bytes(got) == expected["register.txt"]


def test_encrypted_headers_list_after_unlock(boxes, expected):
    with tamrel.open(boxes / "hidden.tmr") as c:
        assert c.headers_encrypted and c.entries == [] and not c.listing_complete
        c.unlock("secret")
        assert c.listing_complete and c.read("notes/register.txt") == expected["register.txt"]


def test_extract_all_keeps_the_output_rules(boxes, tmp_path):
    target = tmp_path / "out"
    target.mkdir()
    with tamrel.open(boxes / "names.tmr") as c:
        c.unlock("secret")
        with pytest.raises(tamrel.RefusedName) as refused:
            c.extract_all(target)
        assert str(refused.value) == "Error creating bell\\x07.txt: not a valid file name."
        c.extract("kept.txt", target)
        with pytest.raises(tamrel.Exists):
            c.extract("kept.txt", target)
        c.extract("kept.txt", target, overwrite=True)
    assert sorted(os.listdir(target)) == ["kept.txt", "up.txt"]
    assert (target / "up.txt").read_bytes() == b"bare name only"
    assert sorted(os.listdir(tmp_path)) == ["out"]


def test_closed_objects_refuse_and_leaks_are_collected(boxes):
    c = tamrel.open(boxes / "box.tmr")
    c.unlock("secret")
    f = c.open_entry("data.bin")
    c.close()
    with pytest.raises(tamrel.UsageError):
        f.read(10)  # its container is gone: a status, not a crash
    f.close()
    with pytest.raises(ValueError):
        f.read(10)
    with pytest.raises(ValueError):
        c.entries
    # Handles nobody closed are freed by the collector, readers before their containers.
    for _ in range(50):
        leaked = tamrel.open(boxes / "box.tmr")
        leaked.unlock("secret")
        reader = leaked.open_entry(0)
        reader.read(100)
        del leaked, reader
    gc.collect()


def test_two_threads_read_two_containers(boxes, expected):
    results = {}

    def work(name):
        with tamrel.open(boxes / name) as c:
            c.unlock("secret")
            results[name] = hashlib.sha256(c.read("big.bin" if name == "big.tmr" else 1)).digest()

    threads = [threading.Thread(target=work, args=(n,)) for n in ("big.tmr", "box.asc")]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == {
        "big.tmr": hashlib.sha256(expected["big.bin"]).digest(),
        "box.asc": hashlib.sha256(expected["register.txt"]).digest(),
    }


def test_version():
    assert tamrel.library_version() == "1.0.0"


MEMO = b"for the recipient's and the trustees' eyes only\n"


def test_recipient_unlocks_with_a_key_ring(boxes):
    with tamrel.KeyRing(boxes / "keys.kr") as ring, tamrel.open(boxes / "public.tmr") as c:
        assert c.key_form == "public-key" and c.recipients == ["-0000A11C"]
        assert c.trustees == ["-00000701", "-00000702"] and c.threshold == 2
        assert c.entries == []  # the headers are encrypted
        with pytest.raises(tamrel.WrongPassword, match="^Password is incorrect$"):
            c.unlock(recipient="-0000A11C", ring=ring, password="nope")
        with pytest.raises(tamrel.KeyMismatch, match="is not a recipient"):
            c.unlock(recipient="-00000701", ring=ring, password="tom")
        with pytest.raises(tamrel.UsageError):
            c.unlock(recipient="Rita", ring=ring, password="rita")
        assert not c.unlocked
        c.unlock(recipient="0000a11c", ring=ring, password="rita")
        assert c.read("memo.txt") == MEMO


def test_trustee_shares_until_the_threshold(boxes):
    with tamrel.KeyRing(boxes / "keys.kr") as ring, tamrel.open(boxes / "public.tmr") as c:
        assert c.add_trustee_share(ring, "-00000701", "tom") == 1
        assert c.trustee_shares == 1 and not c.unlocked
        with pytest.raises(tamrel.UsageError, match="already selected"):
            c.add_trustee_share(ring, "-00000701", "tom")
        with pytest.raises(tamrel.WrongPassword, match="At least 1 trustee password was incorrect"):
            c.add_trustee_share(ring, "-00000702", "wrong")
        assert c.trustee_shares == 0 and not c.unlocked
        assert c.add_trustee_share(ring, "-00000702", "tess") == 1
        assert c.add_trustee_share(ring, "-00000701", "tom") == 0
        assert c.unlocked and c.read(0) == MEMO


def test_key_ring_lists_exports_and_imports(boxes, tmp_path):
    with tamrel.KeyRing(boxes / "keys.kr") as ring:
        keys = ring.keys
        assert [(k.key_id, k.user_name, k.bits) for k in keys] == [
            ("-0000A11C", "Rita Recipient <rita>", 512),
            ("-00000701", "Tom Trustee <tom>", 512),
            ("-00000702", "Tess Trustee <tess>", 512),
        ]
        assert keys[2].expired and keys[2].expiry.year == 2001 and not keys[0].expired
        text = ring.export()
        assert text.count("Begin TmrKey30") == 3 and ring.export("-00000701").count("Begin TmrKey30") == 1
        with pytest.raises(tamrel.UnknownKey):
            ring.export("-01234567")
    with tamrel.KeyRing.create(tmp_path / "new.kr") as copy:
        assert len(copy) == 0
        assert copy.import_text(text) == (3, 0)
        # The ring is kept in name order: the same keys, maybe in another order.
        def facts(listed):
            return sorted((k.key_id, k.user_name, k.bits, k.expiry, k.expired) for k in listed)

        assert facts(copy.keys) == facts(keys)
        with tamrel.open(boxes / "public.tmr") as c:
            c.unlock(recipient="-0000A11C", ring=copy, password="rita")
            assert c.read("memo.txt") == MEMO
    with pytest.raises(tamrel.Exists):
        tamrel.KeyRing.create(tmp_path / "new.kr")
    with pytest.raises(tamrel.UnsupportedFormat):
        tamrel.KeyRing(boxes / "plain.txt")


@pytest.mark.parametrize("source", ["path", "bytes"])
def test_verify_clear_signed_and_detached(boxes, source):
    with tamrel.KeyRing(boxes / "keys.kr") as ring:
        def signature(name):
            return boxes / name if source == "path" else (boxes / name).read_bytes()

        letter = tamrel.verify(signature("letter.asc"), ring, name="letter.asc")
        assert letter == tamrel.Signature("clear-signed", "-0000A11C", "letter.asc")
        detached = tamrel.verify(signature("document.sig"), ring, document=boxes / "document.txt")
        assert detached.kind == "detached" and detached.signer == "-00000702"
        with pytest.raises(tamrel.InvalidSignature, match="^ERROR: Signature is invalid.$"):
            tamrel.verify(signature("document.sig"), ring, document=boxes / "plain.txt")
        with pytest.raises(tamrel.UsageError):
            tamrel.verify(signature("document.sig"), ring)
        with pytest.raises(tamrel.KeyMismatch):
            tamrel.verify(signature("letter.asc"), ring, key_id="-00000701")
    tampered = (boxes / "letter.asc").read_bytes().replace(b"a letter", b"a lettor")
    with tamrel.KeyRing(boxes / "keys.kr") as ring, pytest.raises(tamrel.InvalidSignature):
        tamrel.verify(tampered, ring)


def test_embedded_signature_after_testing_every_entry(boxes):
    with tamrel.KeyRing(boxes / "keys.kr") as ring, tamrel.open(boxes / "signed.tmr") as c:
        assert c.signer == "-0000A11C"
        with pytest.raises(tamrel.Locked):
            c.verify_signature(ring)
        c.unlock("secret")
        assert c.verify_signature(ring) == "-0000A11C"
