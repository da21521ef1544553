#pragma once

#include "platform/SharedLibrary.h"

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

namespace platform {

/// A function that `Functions` keeps from a library: its name there and the member that holds it.
template <typename Functions, typename Function>
struct LibraryFunction {
    const char* name;
    Function* Functions::* member;
};

/// A library that the program loads when it first needs it rather than with the program. Its
/// functions are resolved once; the library stays loaded for the life of the process.
///
/// `Library` tells which library and what to take from it:
/// - `Functions`, the struct of function pointers that is filled;
/// - `static std::optional<SharedLibrary> open(std::string& failure)`, which finds and loads the
///   library or says why it could not;
/// - `static constexpr std::tuple functions`, the `LibraryFunction`s to resolve, in order;
/// - `static void loaded(const OnDemandLibrary& library)`, told once what came of it; `library`
///   is valid only during the call.
///
/// A `Library` of a source's own (in its anonymous namespace) keeps the one load to that source.
template <typename Library>
class OnDemandLibrary {
public:
    using Functions = typename Library::Functions;

    /// Loads the library on the first call, whichever thread makes it; the calls meanwhile wait.
    static const OnDemandLibrary& once()
    {
        static const OnDemandLibrary library = load();
        return library;
    }

    /// Null when the library cannot be loaded or lacks one of the functions.
    const Functions* functions() const { return m_functions ? &*m_functions : nullptr; }
    /// Why `functions` is null: why the library could not be loaded, else the first function it
    /// lacks. Empty once it has them all.
    const std::string& failure() const { return m_failure; }
    /// The file it was loaded from; empty when it could not be.
    const std::filesystem::path& file() const { return m_file; }

private:
    OnDemandLibrary() = default;

    static OnDemandLibrary load()
    {
        OnDemandLibrary library;
        if (const std::optional<SharedLibrary> shared = Library::open(library.m_failure)) {
            library.m_file = shared->file();
            Functions functions;
            if (resolve(*shared, functions, library.m_failure))
                library.m_functions = functions;
        }
        Library::loaded(library);
        return library;
    }

    /// Resolves every function, in the order listed, so that the failure names the first missing.
    static bool resolve(const SharedLibrary& shared, Functions& functions, std::string& failure)
    {
        return std::apply(
            [&](const auto&... function) {
                bool complete = true;
                ((complete &= shared.resolve(function.name, functions.*function.member, failure)),
                 ...);
                return complete;
            },
            Library::functions);
    }

    std::optional<Functions> m_functions;
    std::string m_failure;
    std::filesystem::path m_file;
};

}
