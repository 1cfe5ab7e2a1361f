# SPDX-License-Identifier: GPL-3.0-or-later
"""Fixtures: the containers the forge writes for these tests, made once per run."""

import os
import pathlib
import subprocess

import pytest


@pytest.fixture(scope="session")
def boxes(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    directory = tmp_path_factory.mktemp("boxes")
    subprocess.run([os.environ["TAMREL_MAKE_FIXTURES"], str(directory)], check=True)
    return directory


@pytest.fixture(scope="session")
def expected(boxes: pathlib.Path) -> dict[str, bytes]:
    return {p.name: p.read_bytes() for p in (boxes / "expected").iterdir()}
