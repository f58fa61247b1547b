/*
 * Supplies fresh ids for the sources and probes the fixture adds.
 */
#include "tests/engine/graph/GraphTestSupport.h"

#include "engine/model/Identifiers.h"

namespace graphtest {

std::string GraphTest::generateId() { return generateUUID(); }

}  // namespace graphtest
