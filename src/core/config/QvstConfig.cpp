#include "core/config/QvstConfig.h"

#include "core/config/KeyVault.h"
#include "core/log/Log.h"
#include "kvstore/QVST.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator64>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

namespace {

constexpr const char* Tag = "QvstConfig";
constexpr char KeyDescription[] = "Lumiaro QVST key";
constexpr int KeyBytes = 32;
constexpr int MinimumKeyLength = 32;

QString appConfigFolder()
{
    return QString::fromStdString((platform::roamingAppDataFolder() / "lumiaro").string());
}

QString keyFilePath()
{
    return appConfigFolder() + "/qvst.key";
}

/// The secret that seals the key file, kept beside the user's other local data rather than with
/// the settings, so that a copied settings folder does not carry it.
KeyVault keyVault()
{
    return KeyVault(QString::fromStdString(
        (platform::localAppDataFolder() / "lumiaro" / "qvst.secret").string()));
}

/// Passes the store's lines into the program's log and repairs what it can of damaged files.
class LumiaroQvstHandler : public qvst::QVSTHandler {
public:
    void writeLogMessage(int level, const char*, int, const char*,
                         const std::string& message) override
    {
        writeLog(mapLevel(level), Tag, "%s", message.c_str());
    }
    qvst::RecoverStrategic onCrcMismatch(const std::string& mmapID) override
    {
        writeLog(LogError, Tag, "QVST CRC 校验失败，尝试恢复: mmapID=%s", mmapID.c_str());
        return qvst::Recover;
    }
    qvst::RecoverStrategic onLengthMismatch(const std::string& mmapID) override
    {
        writeLog(LogError, Tag, "QVST 文件长度异常，尝试恢复: mmapID=%s", mmapID.c_str());
        return qvst::Recover;
    }
    void onChangedByOtherProcess(const std::string&) override {}
    void onLoaded(const std::string&) override {}

private:
    static int mapLevel(int level)
    {
        switch (level) {
        case qvst::LevelDebug:
            return LogDebug;
        case qvst::LevelWarning:
            return LogWarning;
        case qvst::LevelError:
            return LogError;
        default:
            return LogInfo;
        }
    }
};

void prepareQvst()
{
    const QString root = qvstRootDir();
    if (!QDir().mkpath(root))
        writeLog(LogError, Tag, "QVST 根目录创建失败: %s", root.toLocal8Bit().constData());
    // The stores outlive every static object, so their handler is never destroyed.
    static auto* handler = new LumiaroQvstHandler;
    qvst::initializeQvst(root.toStdString(), qvst::LevelInfo, handler);
    writeLog(LogInfo, Tag, "QVST 初始化完成: root=%s, 加密=AES-256",
             root.toLocal8Bit().constData());
}

std::string newKeyText()
{
    QByteArray random(KeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), KeyBytes) != 1) {
        writeLog(LogError, Tag, "BCryptGenRandom 失败: status=0x%08x",
                 static_cast<unsigned>(ERR_get_error()));
        const QByteArray hex = QByteArray::number(QRandomGenerator64::global()->generate(), 16);
        random = hex.repeated(4);
    }
    const QByteArray key = random.toBase64();
    OPENSSL_cleanse(random.data(), size_t(random.size()));
    return key.toStdString();
}

std::string loadOrCreateQvstKey()
{
    const QString path = keyFilePath();
    const KeyVault vault = keyVault();
    if (QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray sealed = file.readAll();
            if (!sealed.isEmpty()) {
                if (auto plain = vault.open(sealed, KeyDescription);
                    plain && plain->size() >= MinimumKeyLength) {
                    std::string key = plain->toStdString();
                    OPENSSL_cleanse(plain->data(), size_t(plain->size()));
                    return key;
                }
            }
        }
        writeLog(LogError, Tag, "QVST 密钥读取失败，将重新生成（历史加密配置不可读）: %s",
                 path.toLocal8Bit().constData());
    }

    std::string key = newKeyText();
    const auto sealed = vault.seal(QByteArray::fromStdString(key), KeyDescription);
    if (!sealed) {
        writeLog(LogError, Tag, "CryptProtectData 失败，QVST 密钥未落盘");
        return key;
    }
    QDir().mkpath(appConfigFolder());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(*sealed) == sealed->size() && file.commit()) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        writeLog(LogInfo, Tag, "QVST 密钥已生成并保存: %s", path.toLocal8Bit().constData());
    } else {
        writeLog(LogError, Tag, "QVST 密钥落盘失败，下次启动将重新生成: %s",
                 path.toLocal8Bit().constData());
    }
    return key;
}

}

QString qvstRootDir()
{
    return appConfigFolder() + "/qvst";
}

QvstConfig& QvstConfig::instance()
{
    static QvstConfig* config = [] {
        prepareQvst();
        return new QvstConfig(loadOrCreateQvstKey());
    }();
    return *config;
}

QvstConfig::QvstConfig(const std::string& key)
    : m_globalStore("lumiaro_global", key)
    , m_userStore("lumiaro_user", key)
{
}
