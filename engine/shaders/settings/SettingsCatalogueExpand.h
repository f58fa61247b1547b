// Expands SettingsCatalogue.def once with the catalogue macros the includer has defined; every
// macro left undefined expands to nothing. All of them are undefined afterwards, so the catalogue
// can be expanded again. No include guard: it is meant to be included more than once.
#ifndef KIND_OWN
#define KIND_OWN(...)
#endif
#ifndef KIND_PASSED
#define KIND_PASSED(...)
#endif
#ifndef KIND_PASSED_OWN
#define KIND_PASSED_OWN(...)
#endif
#ifndef PARAM
#define PARAM(...)
#endif
#ifndef UNLISTED
#define UNLISTED(...)
#endif
#ifndef COLOR
#define COLOR(...)
#endif
#ifndef OPTIONS
#define OPTIONS(...)
#endif
#ifndef TEXT
#define TEXT(...)
#endif
#ifndef SWITCH_ON
#define SWITCH_ON(...)
#endif
#ifndef LIST_ORDER
#define LIST_ORDER(...)
#endif
#ifndef OSC_ORDER
#define OSC_ORDER(...)
#endif
#ifndef TEXTURE_NAMES
#define TEXTURE_NAMES()
#endif
#ifndef END_KIND
#define END_KIND(...)
#endif

#include "engine/shaders/settings/SettingsCatalogue.def"

#undef KIND_OWN
#undef KIND_PASSED
#undef KIND_PASSED_OWN
#undef PARAM
#undef UNLISTED
#undef COLOR
#undef OPTIONS
#undef TEXT
#undef SWITCH_ON
#undef LIST_ORDER
#undef OSC_ORDER
#undef TEXTURE_NAMES
#undef END_KIND
