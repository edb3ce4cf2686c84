/*
 * Holds the process's one Services object, built on first use.
 */
#include "platform/services.h"

namespace kestrova {

Services& Platform() {
  static Services services;
  return services;
}

}  // namespace kestrova
