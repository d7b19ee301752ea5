// Symbol visibility of the public API: the shared library is built with hidden visibility and
// exports only what carries TINTRATE_API.
#pragma once

#if defined(TINTRATE_STATIC_DEFINE)
#define TINTRATE_API
#elif defined(_WIN32)
#if defined(TINTRATE_BUILDING)
#define TINTRATE_API __declspec(dllexport)
#else
#define TINTRATE_API __declspec(dllimport)
#endif
#else
#define TINTRATE_API __attribute__((visibility("default")))
#endif
