// Everything a plug-in needs from the host framework.
#pragma once

#include "host/cimobjects.h"
#include "host/cimvalue.h"
#include "host/hvxassert.h"
#include "host/hvxexception.h"
#include "host/logger.h"
#include "host/osaccess.h"
#include "host/plugin.h"
#include "host/rootobject.h"
