// Marks a result that refers into an object or argument, so that clang can tell where it is kept
// longer than what it refers into.
#pragma once

/// Placed after a member function's qualifiers, it says that the result refers into the object the
/// function is called on; placed after a parameter, that the result refers into that argument.
/// Clang then warns (-Wdangling) when such a result outlives a temporary it refers into; other
/// compilers are given nothing.
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define MARKDOWN_LIFETIMEBOUND [[clang::lifetimebound]]
#endif
#endif
#ifndef MARKDOWN_LIFETIMEBOUND
#define MARKDOWN_LIFETIMEBOUND
#endif
