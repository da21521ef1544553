#pragma once

#include <cstddef>
#include <map>
#include <string>

/// The remote back-end's switches. Every one is read from the environment at each use.
namespace grsdk::rpc {

using TextMap = std::map<std::string, std::string>;

/// Without leading and trailing spaces and tabs.
std::string TrimBlanks(const std::string& text);
/// Empty when the variable is not set.
std::string GetEnvString(const char* name);

/// A set value that does not start with "0".
bool FixturesForced();

/// Set to "1", "true", "on" or "yes", in any case and between blanks and line ends.
bool FlagEnabled(const char* name);
bool DetectFdRetryEnabled();
bool OcrBatchEnabled();
bool RagBatchEnabled();
bool SkillCropBatchEnabled();

/// How many of `n` calls may be in flight at once.
std::size_t MaxInflight(std::size_t n);

/// Exactly "1".
bool ModelIoLogEnabled();

/// How many candidates to ask of the retrieval service, 1 to 20.
int VecsvcLimit();

/// "a=b,c=d" or a JSON object of texts; pieces that name nothing are left out.
TextMap ParseDomainMap(const std::string& text);

}
