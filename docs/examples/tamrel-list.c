/* SPDX-License-Identifier: GPL-3.0-or-later */
/* docs/capi.md's example: lists a container, unlocks it with its password and streams one
 * entry to standard output. tests/capi/c-example-test.sh builds and runs it. */
#include <stdio.h>
#include <stdlib.h>
#include <tamrel/tamrel.h>

static int fail(const char* what) {
  fprintf(stderr, "%s: %s (%s)\n", what, tamrel_last_error_message(), tamrel_last_error_kind());
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s CONTAINER PASSWORD INDEX\n", argv[0]);
    return 2;
  }
  tamrel_container* c = NULL;
  if (tamrel_container_open(&c, argv[1]) != TAMREL_OK) return fail(argv[1]);

  tamrel_container_info info = TAMREL_CONTAINER_INFO_INIT;
  tamrel_container_get_info(c, &info);
  if (tamrel_container_unlock_password(c, argv[2]) != TAMREL_OK) {
    tamrel_container_free(c);
    return fail("unlock");
  }
  tamrel_container_get_info(c, &info); /* encrypted headers are listed once unlocked */
  for (size_t i = 0; i < info.entry_count; ++i) {
    tamrel_entry_info e = TAMREL_ENTRY_INFO_INIT;
    tamrel_container_entry(c, i, &e);
    fprintf(stderr, "%zu %10lld %s\n", i, (long long)e.size, e.name);
  }

  tamrel_reader* r = NULL;
  int status = tamrel_reader_open(&r, c, (size_t)strtoul(argv[3], NULL, 10));
  char buffer[65536];
  size_t got = 0;
  while (status == TAMREL_OK && (status = tamrel_reader_read(r, buffer, sizeof buffer, &got)) == TAMREL_OK && got > 0)
    fwrite(buffer, 1, got, stdout);
  tamrel_reader_free(r);
  tamrel_container_free(c);
  return status == TAMREL_OK ? 0 : fail("read");
}
