// A second process for the store's tests. It opens one store and then follows commands:
//
//   qvst_peer ROOT ID MODE serve     one command a line on stdin, one answer a line on stdout
//   qvst_peer ROOT ID MODE dump      prints every key and string value, then "end"
//   qvst_peer ROOT ID MODE writer    writes numbered values until it is killed, printing each
//                                    number once its write has returned
//
// MODE is "plain" or "aes", followed by "-multi" for the multi-process mode. Log lines go to
// stderr, so that tests can tell which way a load went.

#include "kvstore/QVST.h"

#include "WriterValues.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

class StderrHandler : public qvst::QVSTHandler {
public:
    void writeLogMessage(int level, const char*, int, const char*,
                         const std::string& message) override
    {
        std::fprintf(stderr, "%d %s\n", level, message.c_str());
    }
    qvst::RecoverStrategic onCrcMismatch(const std::string&) override
    {
        std::fprintf(stderr, "handler: crc mismatch\n");
        return qvst::Recover;
    }
    qvst::RecoverStrategic onLengthMismatch(const std::string&) override
    {
        std::fprintf(stderr, "handler: length mismatch\n");
        return qvst::Recover;
    }
    void onChangedByOtherProcess(const std::string&) override {}
    void onLoaded(const std::string&) override {}
};

std::string hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

void reply(const std::string& line)
{
    std::cout << line << '\n' << std::flush;
}

void serve(qvst::QVST& store)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, key, value;
        words >> command >> key >> value;
        if (command == "set") {
            reply(store.setStringForKey(value, key) ? "ok" : "refused");
        } else if (command == "setint") {
            reply(store.setInt32ForKey(std::stoi(value), key) ? "ok" : "refused");
        } else if (command == "get") {
            std::string result;
            reply(store.getString(key, result) ? "value " + result : "none");
        } else if (command == "getint") {
            reply("value " + std::to_string(store.getInt32(key, -1)));
        } else if (command == "remove") {
            reply(store.removeValueForKey(key) ? "ok" : "absent");
        } else if (command == "count") {
            reply(std::to_string(store.count()));
        } else if (command == "size") {
            reply(std::to_string(store.actualSize()) + " " + std::to_string(store.totalSize()));
        } else if (command == "quit") {
            return;
        } else {
            reply("unknown");
        }
    }
}

void dump(qvst::QVST& store)
{
    for (const std::string& key : store.allKeys()) {
        std::string value;
        if (store.getString(key, value))
            std::cout << hex(key) << " x" << hex(value) << '\n';
        else
            std::cout << hex(key) << " -\n";
    }
    std::cout << "end" << std::endl;
}

[[noreturn]] void writer(qvst::QVST& store)
{
    for (uint64_t number = 0;; ++number) {
        const std::string value = kvtest::writerValue(number);
        if (store.setStringForKey(value, kvtest::writerKey(number))) {
            char line[32];
            const int length =
                std::snprintf(line, sizeof line, "%llu\n", static_cast<unsigned long long>(number));
            (void)!::write(STDOUT_FILENO, line, static_cast<size_t>(length));
        }
    }
}

}

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: qvst_peer ROOT ID MODE serve|dump|writer\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::string id = argv[2];
    const std::string mode = argv[3];
    const std::string command = argv[4];

    static StderrHandler handler;
    qvst::initializeQvst(root, qvst::LevelInfo, &handler);
    const std::string key = kvtest::TestKey;
    qvst::QVSTOpenOptions options;
    options.mode = mode.ends_with("-multi") ? qvst::QVST_MULTI_PROCESS : qvst::QVST_SINGLE_PROCESS;
    if (mode.starts_with("aes")) {
        options.cryptKey = &key;
        options.useAes256 = true;
    }
    qvst::QVST* store = qvst::QVST::getQVSTWithID(id, options);
    if (!store)
        return 3;
    if (command == "serve")
        serve(*store);
    else if (command == "dump")
        dump(*store);
    else if (command == "writer")
        writer(*store);
    else
        return 2;
    return 0;
}
