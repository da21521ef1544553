/*
 * Wraps a protobuf body in a Request. For a call, forCall names the servant and the function from
 * the body's own schema, setBody stores the bytes, and fillAuthInfo adds the credential and the
 * channel. Chat stream frames take fixed names instead and skip fillAuthInfo. The current game id
 * is shared by the whole process behind a mutex, and setBody reads it each time.
 */
#include "net/Envelope.h"

#include "core/log/Log.h"
#include "net/Gateway.h"
#include "net/UserAuth.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"

#include <google/protobuf/descriptor.h>

#include <mutex>

namespace envelope {
namespace {

constexpr char kTag[] = "NyoPbRequest";
constexpr char kChatServant[] = "nexo.qz.e_chat_server.EChat";
constexpr char kChatStreamFunction[] = "/nexo.qz.e_chat_server.EChat/SendMessageFullStream";

struct GameId {
    std::mutex mutex;
    QString text;
};

GameId& gameId()
{
    static GameId shared;
    return shared;
}

// Looks only at services declared in the same schema file as the body. Comparing descriptor
// addresses is enough, since generated messages have one descriptor per type. If two functions
// took the same type, the first declared would win.
const google::protobuf::MethodDescriptor* methodTaking(const google::protobuf::Descriptor& body)
{
    const google::protobuf::FileDescriptor& file = *body.file();
    for (int s = 0; s < file.service_count(); ++s) {
        const google::protobuf::ServiceDescriptor& service = *file.service(s);
        for (int m = 0; m < service.method_count(); ++m)
            if (service.method(m)->input_type() == &body)
                return service.method(m);
    }
    return nullptr;
}

}

Request forCall(const google::protobuf::Message& body)
{
    Request request;
    const google::protobuf::MethodDescriptor* method = methodTaking(*body.GetDescriptor());
    if (!method) {
        writeLog(LogError, kTag, "no function takes %s", body.GetDescriptor()->full_name().c_str());
        return request;
    }
    const std::string& servant = method->service()->full_name();
    request.set_servant_name(servant);
    // A method SendMessageFullStream of the service nexo.qz.e_chat_server.EChat becomes
    // "/nexo.qz.e_chat_server.EChat/SendMessageFullStream", the same form as the fixed chat name
    // above.
    request.set_func_name("/" + servant + "/" + method->name());
    return request;
}

void setBody(Request& request, const google::protobuf::Message& body)
{
    const QByteArray bytes = serializeMessage(body);
    request.set_buffer(bytes.constData(), size_t(bytes.size()));
    // Taken once into a local, so that the id tested is the id stored even if another thread
    // changes it in between.
    const QString game = currentGameId();
    if (!game.isEmpty())
        (*request.mutable_internal_ext_data())["GAME_ID"] = game.toStdString();
}

void fillAuthInfo(Request& request)
{
    fillAuthInfo(request, UserAuth::instance().authInfoWithAccessToken());
}

void fillAuthInfo(Request& request, const nexo::qz::common::AuthInfo& authInfo)
{
    auto& ext = *request.mutable_internal_ext_data();
    ext["auth_info"] = encodeAuthInfo(authInfo);
    ext["channel_id"] = gateway::channelId().toStdString();
}

std::string encodeAuthInfo(const nexo::qz::common::AuthInfo& authInfo)
{
    const std::string bytes = authInfo.SerializeAsString();
    // fromRawData copies nothing and borrows `bytes`, which must therefore stay a named local
    // until toBase64 has made its own buffer.
    return QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

void setCurrentGameId(const QString& id)
{
    std::lock_guard lock(gameId().mutex);
    gameId().text = id;
}

QString currentGameId()
{
    // The returned copy is made before the lock is released.
    std::lock_guard lock(gameId().mutex);
    return gameId().text;
}

}

QByteArray serializeChatStreamRequest(const google::protobuf::Message& body)
{
    envelope::Request request;
    request.set_servant_name(envelope::kChatServant);
    request.set_func_name(envelope::kChatStreamFunction);
    envelope::setBody(request, body);
    return serializeMessage(request);
}
