#pragma once
// What the engine can tell of a fragment program from its source alone, so that a pass leaves out
// work whose result it would overwrite anyway.
#include <string_view>

// Whether every fragment the program writes has alpha exactly 1. Proven only for the plain form the
// kinds' programs take: no preprocessor directive but #version, no `discard`, one `out vec4`
// declaration, and every other mention of that output an assignment of a `vec4(...)` constructor
// of two or more arguments whose last one is the literal 1 (`1`, `1.`, `1.0`), as a statement of
// its own. Anything else (a read or swizzle of the output, a compound assignment, another
// expression, a shadowing declaration) answers false: a program not proven opaque is drawn as if it
// may leave pixels translucent.
bool writesOnlyOpaque(std::string_view fragmentSource);
