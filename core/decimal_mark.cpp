#include "core/decimal_mark.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace vesk {

char DecimalMarkFromLocale() {
  // A locale object of its own, so that the process's C locale (and every number the program
  // formats itself) stays "C".
  const locale_t locale = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return '.';
  const char* mark = ::nl_langinfo_l(RADIXCHAR, locale);
  const char result = mark != nullptr && std::strlen(mark) == 1 ? mark[0] : '.';
  ::freelocale(locale);
  return result;
}

}  // namespace vesk
