#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumiaro {

/// The hosts, client ids and keys of the product's services, as `services.json` names them. A
/// setting is found by its path of names joined with "/", such as "delivery/app_id" or
/// "environments/test/gateway". Without the file the program runs with no settings and says why.
class ServiceSettings {
public:
    static constexpr std::string_view kFileName = "services.json";
    /// Room for the extra authorities of `extra_ca_file`, a whole system bundle among them.
    static constexpr std::size_t kLargestAuthorityFile = 4 * 1024 * 1024;

    /// The settings in force, read on first use; never null. Any thread.
    static std::shared_ptr<const ServiceSettings> current();

    /// Reads the file again for the later calls of `current()`. Settings already handed out stay
    /// as they were. Any thread.
    static void reload();

    /// Where the file is looked for, in this order: the configuration folder, beside the program.
    static std::vector<std::filesystem::path> searchPlaces();

    /// The first of `places` that exists, read. When none exists, or the file is no regular file,
    /// is larger than a settings file can be, is no JSON object or nests too deep, the settings
    /// are empty and `problem` says why.
    static std::shared_ptr<const ServiceSettings>
    readFirst(std::span<const std::filesystem::path> places);

    /// A text as it stands, a number or truth value as JSON writes it; empty when the setting is
    /// absent or is a list or a group.
    std::string text(std::string_view path) const;

    /// The file that a text setting names; a relative name is taken from the folder that holds
    /// `services.json`. Empty when the setting is absent.
    std::filesystem::path file(std::string_view path) const;

    struct FileText {
        std::string text;
        /// Empty when the file was read or no file is named; else a sentence that names it.
        std::string problem;
    };

    /// The contents of the file that a text setting names, when it is a regular file of at most
    /// `limit` bytes. Nothing is waited on or read beyond that: a pipe, a device or a longer file
    /// gives no text and a problem. Both are empty when the setting is absent.
    FileText fileText(std::string_view path, std::size_t limit) const;

    /// The file that was read; empty when none was.
    const std::filesystem::path& source() const { return m_source; }

    /// Empty when the file was read; else a sentence for the log and the user that names the file
    /// and where it was looked for, or what is wrong with it.
    const std::string& problem() const { return m_problem; }

    /// Empty when every one of `needed` has a value that is not empty; else a sentence that names
    /// the missing ones, or says why the file itself is missing.
    std::string whatIsMissing(std::initializer_list<std::string_view> needed) const;

private:
    ServiceSettings() = default;

    std::filesystem::path m_source;
    std::string m_problem;
    /// Every text, number and truth value by its path.
    std::map<std::string, std::string, std::less<>> m_values;
};

}
