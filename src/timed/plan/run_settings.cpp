// cpubench-timed: the names of the settings' units.
#include "run_settings.h"

const char* current_unit_option(CurrentUnit unit) {
  switch (unit) {
    case CURRENT_MILLIAMPS:
      return "mA";
    case CURRENT_NANOAMPS:
      return "nA";
    case CURRENT_MICROAMPS:
      // Microamps leave the switch for the final return, which also gives a value outside the
      // enumerators a string, never null.
      break;
  }
  return "uA";
}

const char* current_unit_symbol(CurrentUnit unit) {
  return unit == CURRENT_MICROAMPS ? "\u00b5A" : current_unit_option(unit);
}
