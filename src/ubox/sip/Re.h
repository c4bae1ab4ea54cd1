#pragma once

// The SIP stack's headers, with the build flags its own build uses: the layout of its address struct depends on them.
#ifndef HAVE_INET6
#define HAVE_INET6 1
#endif
#ifndef HAVE_STDBOOL_H
#define HAVE_STDBOOL_H 1
#endif
#ifndef HAVE_INTTYPES_H
#define HAVE_INTTYPES_H 1
#endif
#include <re.h>
#include <rem.h>
