// Marks a result that refers into an object or argument, and a type whose values hold what such
// results refer into, so that clang can tell where a result is kept longer than what it refers into.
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

/// Placed after `class` in a node type's declaration, it says that the type's values own the
/// characters their text views point into: clang then also reports (-Wdangling-gsl) a plain
/// std::string_view that outlives the temporary node value it was read from. Clang does not pass the
/// mark on to derived types, so each node type carries its own.
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(gsl::Owner)
#define MARKDOWN_TEXT_OWNER [[gsl::Owner(char)]]
#endif
#endif
#ifndef MARKDOWN_TEXT_OWNER
#define MARKDOWN_TEXT_OWNER
#endif
