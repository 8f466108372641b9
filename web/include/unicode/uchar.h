#pragma once
// The two ICU character calls the game makes (a name's first letter upper-cased,
// control characters refused), for the page, which carries no ICU. The C
// library's towupper has the same one-to-one simple mapping for the Latin,
// Greek and Cyrillic letters names are written in; control characters are
// Unicode's Cc block, which is all u_charType is asked about.
#include <stdint.h>
#include <wctype.h>

typedef int32_t UChar32;
enum UCharCategory { U_GENERAL_OTHER_TYPES = 0, U_CONTROL_CHAR = 15 };

static inline int8_t u_charType(UChar32 c) {
  return (c >= 0 && c < 0x20) || (c >= 0x7F && c < 0xA0) ? U_CONTROL_CHAR : U_GENERAL_OTHER_TYPES;
}
static inline UChar32 u_toupper(UChar32 c) {
  if (c < 0 || c > 0x10FFFF) return c;
  return static_cast<UChar32>(towupper(static_cast<wint_t>(c)));
}
