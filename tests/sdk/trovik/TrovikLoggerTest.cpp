/*
 * Tests the logger through the files it leaves, in plain and in sealed form. Most cases configure
 * a TrovikLoggerProxy of their own, log, then flush or end it, because lines are sure to be in the
 * files only after that. The last two cases write to a LogFileSink directly, so that the result of
 * a single write can be seen while the file size limit stands in for a full disk. Sealed files are
 * opened again with the private key of a pair made for the case.
 */
#include "sdk/trovik/TrovikLogger.h"
#include "LogFiles.h"
#include "sdk/trovik/LogCipher.h"
#include "sdk/trovik/LogFileSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <sstream>
#include <thread>

#include <sys/resource.h>

using namespace trovik_tests;
using Trovik::ETrovikLogLevel;
using Trovik::TrovikLoggerConfig;
using Trovik::TrovikLoggerProxy;

namespace {

// An empty public key gives plain log files, any other value must be a valid key and gives sealed
// ones.
TrovikLoggerConfig configFor(const LoggerFolders& folders, std::string publicKey = {})
{
    TrovikLoggerConfig config;
    config.logDir = folders.logs.string();
    config.configDir = folders.config.string();
    config.prefix = "qz";
    config.publicKey = std::move(publicKey);
    return config;
}

// Takes the configuration by value and returns the altered copy, so a table of cases can state
// each deviation in one expression.
template <typename Change>
TrovikLoggerConfig changed(TrovikLoggerConfig config, Change change)
{
    change(config);
    return config;
}

std::string allPlainText(const std::filesystem::path& folder)
{
    std::string text;
    for (const auto& file : logFiles(folder))
        text += readText(file);
    return text;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // The newline at the end of the text adds no extra empty line, while an empty line in the
    // middle counts: "a\n\nb\n" gives three lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// Writes `text` through `sink` while the process may write no file past `limit` bytes, as on a
/// disk that has filled up; answers what the write answered.
bool writeOnAFullDisk(Trovik::LogFileSink& sink, const std::string& text, rlim_t limit)
{
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) {
        ADD_FAILURE() << "the file size limit cannot be read";
        // True means that the write succeeded, so the caller's EXPECT_FALSE fails as well.
        return true;
    }
    // Past the limit a write fails with EFBIG instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    // Only the soft limit goes down. The hard limit stays as it was, as a process without
    // privileges could not raise it again afterwards.
    full.rlim_cur = limit;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    // The limit holds for the whole process, so nothing but this one write happens between setting
    // and restoring it.
    const bool written = sink.write(text);
    // The limit is lifted before the old handler returns, so that no write can meet the limit with
    // the signal's default action, which ends the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return written;
}

/// The text of every sealed log file in `folder`, in the order of the files; a file that cannot
/// be opened fails the case.
std::string sealedText(const std::filesystem::path& folder, const std::string& privateKeyHex)
{
    std::string text;
    for (const auto& file : logFiles(folder)) {
        const auto opened = Trovik::openSealedLog(readBytes(file), privateKeyHex);
        EXPECT_TRUE(opened) << file;
        // The complete flag is not looked at, so a file that ends in a cut record still counts
        // with the records before it.
        if (opened)
            text += opened->text;
    }
    return text;
}
}

TEST(TrovikLogger, WritesLinesInOrderOncePlainAndKeepsThoseFromBeforeItsStart)
{
    const LoggerFolders folders("plain");
    TrovikLoggerProxy logger;
    // Logged before there is a folder to write to; the line has to wait in the logger and come
    // first in the file.
    logger.log(ETrovikLogLevel::Error, "before start");
    logger.setTrovikLogger(configFor(folders));
    logger.log(ETrovikLogLevel::Error, "first");
    logger.log(ETrovikLogLevel::Error, "");
    logger.log(ETrovikLogLevel::Error, "second");
    logger.flushLog(true);

    const auto files = logFiles(folders.logs);
    ASSERT_EQ(files.size(), 1u);
    // rfind with position 0 looks at the start alone, so this checks the prefix.
    EXPECT_EQ(files[0].filename().string().rfind("qz_", 0), 0u);
    // The empty message is a line too and shows as the two newlines after "first".
    EXPECT_EQ(readText(files[0]), "before start\nfirst\n\nsecond\n");
    EXPECT_EQ(logger.currentFile(), files[0].string());
    // The hash file belongs to sealed logs, so a logger without a key must not write one.
    EXPECT_FALSE(std::filesystem::exists(folders.logs / "qz_pubkey_hash.txt"));
    EXPECT_TRUE(std::filesystem::exists(folders.config / "qz_logger.json"));
}

TEST(TrovikLogger, DropsLinesBelowTheMinimumLevelAndAfterTheEnd)
{
    const LoggerFolders folders("levels");
    TrovikLoggerProxy logger;
    TrovikLoggerConfig config = configFor(folders);
    config.minLevel = ETrovikLogLevel::Warning;
    logger.setTrovikLogger(config);
    logger.log(ETrovikLogLevel::Info, "info");
    // The minimum level itself is kept; only what lies below it is dropped.
    logger.log(ETrovikLogLevel::Warning, "warning");
    logger.log(ETrovikLogLevel::Error, "error");
    logger.endLogger();
    logger.log(ETrovikLogLevel::Error, "after the end");
    // A flush after the end has nothing to wait for and must return.
    logger.flushLog(true);

    EXPECT_EQ(allPlainText(folders.logs), "warning\nerror\n");
    EXPECT_TRUE(logger.currentFile().empty());
}

TEST(TrovikLogger, ManyThreadsLoseNoLineAndMixNoTwo)
{
    const LoggerFolders folders("threads");
    TrovikLoggerProxy logger;
    logger.setTrovikLogger(configFor(folders));
    constexpr int kThreads = 8;
    constexpr int kLines = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logger, t] {
            // The buffer is reused for the next line, so the logger must be done with the text
            // when log returns. A line takes 60 characters and fits.
            char line[128];
            for (int i = 0; i < kLines; ++i) {
                std::snprintf(line, sizeof line, "thread %d line %06d %s", t, i,
                              "padding padding padding padding padding");
                logger.log(ETrovikLogLevel::Error, line);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Ending the logger after the threads have joined brings the lines still waiting into the
    // files before these are read.
    logger.endLogger();

    const std::vector<std::string> lines = linesOf(allPlainText(folders.logs));
    // 8 threads with 20000 lines each make 160000. A lost line, or one torn in two, would change
    // the count.
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines) {
        int thread = -1;
        int index = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &thread, &index), 2) << line;
        ASSERT_EQ(index, next[thread]++) << "lines of one thread out of order";
    }
    EXPECT_EQ(logger.droppedLines(), 0u);
}

TEST(TrovikLogger, BeginsANewFileWhenOneIsFull)
{
    const LoggerFolders folders("rotate");
    TrovikLoggerProxy logger;
    TrovikLoggerConfig config = configFor(folders);
    // A line takes 1001 bytes with its newline. Four make 4004 and fit into 4096, a fifth would
    // make 5005, so 12 lines need at least 3 files.
    config.maxFileBytes = 4096;
    logger.setTrovikLogger(config);
    const std::string line(1000, 'x');
    for (int i = 0; i < 12; ++i) {
        logger.log(ETrovikLogLevel::Error, line.c_str());
        // Flushing after each line hands the lines over one at a time, so that a new file can
        // begin between any two.
        logger.flushLog(true);
    }
    logger.endLogger();

    const auto files = logFiles(folders.logs);
    ASSERT_GE(files.size(), 3u);
    std::size_t total = 0;
    for (const auto& file : files) {
        EXPECT_LE(std::filesystem::file_size(file), 4096u) << file;
        total += std::filesystem::file_size(file);
    }
    // Together with the limit per file, the sum of 12012 bytes shows that no line was lost or
    // written twice where one file ends and the next begins.
    EXPECT_EQ(total, 12u * 1001u);
}

TEST(TrovikLogger, SealedFilesOpenOnlyWithThePrivateKey)
{
    const LoggerFolders folders("sealed");
    const Trovik::KeyPair keys = Trovik::generateKeyPair();
    TrovikLoggerProxy logger;
    logger.setTrovikLogger(configFor(folders, keys.publicKeyHex));
    logger.log(ETrovikLogLevel::Error, "secret line one");
    // The flush puts the two lines into separate records, which must open as one text.
    logger.flushLog(true);
    logger.log(ETrovikLogLevel::Error, "secret line two");
    logger.endLogger();

    const auto files = logFiles(folders.logs);
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::uint8_t> sealed = readBytes(files[0]);
    EXPECT_TRUE(Trovik::isSealedLog(sealed));
    // The plain text must not be found in the file itself.
    EXPECT_EQ(readText(files[0]).find("secret"), std::string::npos);

    const auto opened = Trovik::openSealedLog(sealed, keys.privateKeyHex);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text, "secret line one\nsecret line two\n");
    EXPECT_TRUE(opened->complete);

    const auto key = Trovik::parsePublicKey(keys.publicKeyHex);
    ASSERT_TRUE(key);
    // The hash file lies beside the logs and ends with a newline; it tells which key the files
    // were sealed to without opening one.
    EXPECT_EQ(readText(folders.logs / "qz_pubkey_hash.txt"),
              Trovik::toHex(Trovik::publicKeyHash(*key)) + "\n");

    std::string error;
    // The private key of another pair is well formed, so the refusal comes from the mismatch and
    // not from an unreadable key.
    EXPECT_FALSE(Trovik::openSealedLog(sealed, Trovik::generateKeyPair().privateKeyHex, &error));
    EXPECT_EQ(error, "the file was sealed to another key");
}

TEST(TrovikLogger, ASealedFileShowsDamageAndACutEnd)
{
    const LoggerFolders folders("damage");
    const Trovik::KeyPair keys = Trovik::generateKeyPair();
    TrovikLoggerProxy logger;
    logger.setTrovikLogger(configFor(folders, keys.publicKeyHex));
    logger.log(ETrovikLogLevel::Error, "kept line");
    // The flush closes the first record, so that cutting the end of the file touches the second
    // one alone.
    logger.flushLog(true);
    logger.log(ETrovikLogLevel::Error, "line cut by a crash");
    logger.endLogger();
    const std::vector<std::uint8_t> sealed = readBytes(logFiles(folders.logs).at(0));

    // Five bytes less leave the last record unfinished, as a crash during a write would. What came
    // before still opens, and complete tells that the end is missing.
    std::vector<std::uint8_t> cut(sealed.begin(), sealed.end() - 5);
    const auto opened = Trovik::openSealedLog(cut, keys.privateKeyHex);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text, "kept line\n");
    EXPECT_FALSE(opened->complete);

    std::vector<std::uint8_t> flipped = sealed;
    // The position lies within the first record, and one bit changes there. Unlike a cut end, this
    // makes the whole opening fail, even though the second record is untouched.
    flipped[Trovik::kFileHeaderSize + Trovik::kRecordOverhead - 16 + 2] ^= 0x01;
    std::string error;
    EXPECT_FALSE(Trovik::openSealedLog(flipped, keys.privateKeyHex, &error));
    EXPECT_EQ(error, "a record is damaged");
}

TEST(TrovikLogger, RefusesABadConfigurationAndASecondOne)
{
    const LoggerFolders folders("refuse");
    const std::string validKey = Trovik::generateKeyPair().publicKeyHex;
    std::string offCurve = validKey;
    // Changes one digit and keeps the length and the hexadecimal form, so only a check of the
    // point against the curve can refuse this key.
    offCurve[100] = offCurve[100] == '0' ? '1' : '0';
    const struct {
        const char* what;
        TrovikLoggerConfig config;
    } cases[] = {
        {"missing log folder", changed(configFor(folders), [](auto& c) { c.logDir += "/none"; })},
        {"missing config folder", changed(configFor(folders), [](auto& c) { c.configDir = {}; })},
        {"prefix with a path", changed(configFor(folders), [](auto& c) { c.prefix = "../qz"; })},
        {"short key", configFor(folders, "04abcd")},
        {"point off the curve", configFor(folders, offCurve)},
        {"not hexadecimal", configFor(folders, std::string(130, 'g'))},
    };
    for (const auto& [what, config] : cases) {
        // Each case gets a new logger, so the reason for the refusal is its configuration and not
        // an earlier start.
        TrovikLoggerProxy logger;
        EXPECT_THROW(logger.setTrovikLogger(config), std::invalid_argument) << what;
    }
    TrovikLoggerProxy logger;
    logger.setTrovikLogger(configFor(folders, validKey));
    // This configuration is valid by itself, so the exception comes from starting a logger that
    // already runs.
    EXPECT_THROW(logger.setTrovikLogger(configFor(folders)), std::logic_error);
}

TEST(TrovikLogger, AnswersItsLogFolderOnlyWhenItFits)
{
    const LoggerFolders folders("folder");
    TrovikLoggerProxy logger;
    char buffer[260];
    // Before the start there is no folder to answer.
    EXPECT_FALSE(logger.getLogDir(buffer, sizeof buffer));
    logger.setTrovikLogger(configFor(folders));
    ASSERT_TRUE(logger.getLogDir(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), folders.logs.string());
    // The size equals the length of the path and leaves no room for the closing null character: a
    // path of 40 characters needs 41 bytes. The answer must be false and not a shortened path.
    EXPECT_FALSE(logger.getLogDir(buffer, folders.logs.string().size()));
}

// A disk that fills up as a new file begins must not leave a file without its header, as the
// lines written into it once there is room again could never be opened.
TEST(TrovikLogger, AFileWhoseHeaderFailedIsNotWrittenOn)
{
    const LoggerFolders folders("header");
    const Trovik::KeyPair keys = Trovik::generateKeyPair();
    TrovikLoggerConfig config = configFor(folders, keys.publicKeyHex);
    // Two lines of 101 bytes make 202 and pass the limit of 200 even before the sealing adds its
    // own bytes, so the second write has to begin a new file.
    config.maxFileBytes = 200;
    Trovik::LogFileSink sink(config);
    const std::string line(100, 'a');
    ASSERT_TRUE(sink.write(line + "\n"));

    // With a limit of 0 bytes not even the header of the new file can be written.
    EXPECT_FALSE(writeOnAFullDisk(sink, line + "\n", 0));

    ASSERT_TRUE(sink.write(std::string("after the disk had room again\n")));
    // sealedText fails the case for a file it cannot open, so this also shows that none without a
    // header stayed behind. The line written on the full disk is lost, and the others are kept.
    EXPECT_EQ(sealedText(folders.logs, keys.privateKeyHex),
              line + "\nafter the disk had room again\n");
}

// A disk that fills up in the middle of a file, whether no byte of a record reached the file or
// only its first part, must leave every record before it readable, and the lines written once
// there is room again readable too.
TEST(TrovikLogger, ARecordThatFailedLeavesTheFileAndWhatFollowsReadable)
{
    for (const std::uintmax_t roomLeft : {std::uintmax_t(0), std::uintmax_t(10)}) {
        SCOPED_TRACE(roomLeft);
        // Each round has a folder of its own, record0 and record10, so the second does not read
        // the files of the first.
        const LoggerFolders folders("record" + std::to_string(roomLeft));
        const Trovik::KeyPair keys = Trovik::generateKeyPair();
        Trovik::LogFileSink sink(configFor(folders, keys.publicKeyHex));
        const std::string line(100, 'a');
        ASSERT_TRUE(sink.write(line + "\n"));
        // The size is taken after the first record, so the limit falls at its end or 10 bytes
        // later. The lost line alone has 22 bytes, so its record does not fit in either round.
        const std::uintmax_t size = std::filesystem::file_size(sink.currentFile());

        EXPECT_FALSE(writeOnAFullDisk(sink, "lost to the full disk\n", size + roomLeft));

        ASSERT_TRUE(sink.write(std::string("after the disk had room again\n")));
        // Holds whether the sink goes on in the same file or begins another, as the text of the
        // files is joined in their order.
        EXPECT_EQ(sealedText(folders.logs, keys.privateKeyHex),
                  line + "\nafter the disk had room again\n");
    }
}
