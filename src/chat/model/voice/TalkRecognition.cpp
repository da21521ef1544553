/*
 * Sends a recorded take to the server's speech recognition and turns the reply into either a user
 * message or a notice. Each request carries a take number, and both reply callbacks pass their
 * result to settle() as a closure instead of emitting it at once. settle() runs these closures in
 * take order, so a successful reply is parsed only when its turn comes. The counters and the map
 * of waiting closures are shared by all takes.
 */
#include "chat/model/voice/TalkRecognition.h"

#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "net/ReplyCallbacks.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <QDateTime>
#include <QPointer>

#include <cmath>
#include <cstdlib>

namespace lumiaro {

namespace {

constexpr const char* kTag = "ChatRoomViewModel";

void logDiagnosis(const QByteArray& pcm)
{
    // An odd trailing byte is dropped by the division, so 5 bytes count as 2 samples.
    const qsizetype count = pcm.size() / 2;
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    int peak = 0;
    double sum = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        // Widening to int first lets the lowest sample, -32768, give a peak of 32768, which 16
        // bits cannot hold.
        peak = std::max(peak, std::abs(int(samples[i])));
        sum += double(samples[i]) * samples[i];
    }
    // With no whole sample the divisor is 1, so a single byte logs an RMS of 0 instead of dividing
    // by zero.
    const double rms = std::sqrt(sum / double(count < 2 ? 1 : count));
    writeLog(LogInfo, kTag, "[Talk→ASR] PCM 诊断: %d 字节, %d samples, RMS=%.1f, Peak=%d",
             int(pcm.size()), int(count), rms, peak);
}

}

TalkRecognition::TalkRecognition(NyoPbRequest* request, QObject* parent)
    : QObject(parent)
    , m_request(request)
{
}

void TalkRecognition::talkReleaseAndSend(const QByteArray& pcm, const TalkAsrSendOptions& options)
{
    if (pcm.isEmpty()) {
        writeLog(LogInfo, kTag, "[Talk→ASR] 无缓冲音频，跳过语音识别");
        return;
    }
    logDiagnosis(pcm);
    if (m_request == nullptr) {
        writeLog(LogWarning, kTag, "[Talk→ASR] pbRequest 为空，跳过语音识别");
        emit noticeRequested(QStringLiteral("语音识别失败，请重试"));
        return;
    }
    const QPointer<TalkRecognition> self(this);
    // The number is taken only after the early returns above: a number that never settles would
    // hold back every later take.
    const quint64 take = m_nextTake++;
    m_request->sentenceRecognition(
        pcm,
        [this, self, take, options](const nexo::qz::e_connect_server::Reply& reply) {
            if (!self)
                return;
            if (reply.fun_ret() != 0) {
                writeLog(LogWarning, kTag, "[Talk→ASR] 请求失败: fun_ret=%d, msg=%s",
                         reply.fun_ret(), reply.err_msg().c_str());
                const QString notice =
                    QStringLiteral("语音识别请求失败: ") + QString::fromStdString(reply.err_msg());
                // Failures wait their turn as well, which keeps notices in spoken order and lets
                // the takes behind them move on.
                settle(take, [this, notice] { emit noticeRequested(notice); });
                return;
            }
            const QByteArray buffer = QByteArray::fromStdString(reply.buffer());
            settle(take, [this, buffer, options] { onRecognised(buffer, options); });
        },
        [this, self, take](int code, const QString& message) {
            if (!self)
                return;
            writeLog(LogWarning, kTag, "[Talk→ASR] 请求失败: code=%d, msg=%s", code,
                     message.toUtf8().constData());
            const QString notice = QStringLiteral("语音识别请求失败: %1").arg(message);
            settle(take, [this, notice] { emit noticeRequested(notice); });
        });
}

void TalkRecognition::settle(quint64 take, std::function<void()> outcome)
{
    // A short take is often recognised before a long one said just before it: the user's words
    // go out in the order they were said.
    m_settled.emplace(take, std::move(outcome));
    if (take != m_nextToSettle)
        writeLog(LogInfo, kTag, "[Talk→ASR] 前一段语音尚未识别完成，本段结果稍后按说话顺序发出");
    const QPointer<TalkRecognition> self(this);
    // If take 1 is answered before take 0, it stays in the map; the answer to take 0 then runs
    // both, 0 first. The pointer is checked again on each pass because an outcome emits signals,
    // and a receiver may delete this object.
    while (self && !m_settled.empty() && m_settled.begin()->first == m_nextToSettle) {
        // The closure is moved out, its entry erased and the counter advanced before the call, so
        // a nested settle() finds consistent state.
        const std::function<void()> next = std::move(m_settled.begin()->second);
        m_settled.erase(m_settled.begin());
        ++m_nextToSettle;
        next();
    }
}

void TalkRecognition::onRecognised(const QByteArray& buffer, const TalkAsrSendOptions& options)
{
    nexo::qz::e_proxy::SentenceRecognitionRsp response;
    if (!response.ParseFromArray(buffer.constData(), int(buffer.size()))) {
        writeLog(LogWarning, kTag, "[Talk→ASR] SentenceRecognitionRsp 解析失败");
        emit noticeRequested(QStringLiteral("语音识别失败，请重试"));
        return;
    }
    const QString text = QString::fromStdString(response.text()).trimmed();
    writeLog(LogInfo, kTag, "[Talk→ASR] 识别结果: \"%s\"", text.toUtf8().constData());
    // The text is already trimmed, so a result of nothing but whitespace also ends here.
    if (text.isEmpty()) {
        emit noticeRequested(QStringLiteral("未识别到语音内容"));
        return;
    }
    if (options.forwardToFloat) {
        nexo::qz::common::TextMsgContent content;
        content.set_text(text.toStdString());
        emit floatTextRequested(content, false);
    }
    ChatMessage message;
    message.sender = ChatMessageSender::User;
    message.msgType = 1;
    message.sendTime = QDateTime::currentMSecsSinceEpoch();
    message.inputSource = options.inputSource;
    message.fromSpeech = 1;
    message.text.set_text(text.toStdString());
    emit sendRequested({message});
}

}
