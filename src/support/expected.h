// SPDX-License-Identifier: MIT
#pragma once
// The one way a recoverable failure is reported: what a user can cause (a bad value, a file
// that cannot be used, an output that cannot be written) comes back as a TExpected holding
// either the result or the problem. Exceptions are left for bugs and for memory running out.

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// What went wrong, as the user is told it.
struct TProblem {
    std::string Message;  // one line, without its end
    int Line = 0;         // the 1-based line of a file it concerns; 0 for none
};

// Every problem a check found, in the order it found them.
using TProblems = std::vector<TProblem>;

template <class T, class E = TProblem>
class [[nodiscard]] TExpected {
public:
    TExpected(T value) : State(std::in_place_index<0>, std::move(value)) {}
    TExpected(E problem) : State(std::in_place_index<1>, std::move(problem)) {}

    explicit operator bool() const { return State.index() == 0; }
    T& operator*() { return std::get<0>(State); }
    const T& operator*() const { return std::get<0>(State); }
    T* operator->() { return &std::get<0>(State); }
    const T* operator->() const { return &std::get<0>(State); }
    const E& Problem() const { return std::get<1>(State); }

private:
    std::variant<T, E> State;
};

// The same for a step that gives nothing but may fail.
template <class E>
class [[nodiscard]] TExpected<void, E> {
public:
    TExpected() = default;
    TExpected(E problem) : Failure(std::move(problem)) {}

    explicit operator bool() const { return !Failure; }
    const E& Problem() const { return *Failure; }

private:
    std::optional<E> Failure;
};
