/*
 * Relays the current character's float-page materials, as JSON text, along two paths: a switch
 * that the caller announces, and fresh agent information coming from the agents' manager. Both
 * read the text with getCurrentAgentModuleMaterials and end in floatPageMaterialsChanged, but only
 * a switch emits currentAgentIdChanged. Nothing is cached here, so each call asks the manager
 * again.
 */
#include "float/ball/BotStateNotifier.h"

#include "account/AgentInfoManager.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/ball/FloatPageMaterials.h"

namespace lumiaro {
namespace {

constexpr char kTag[] = "BotStateNotifier";

}

BotStateNotifier::BotStateNotifier(AgentInfoManager& agents, QObject* parent)
    : QObject(parent)
    , agents_(agents)
{
    connect(&agents_, &AgentInfoManager::agentInfoUpdated, this,
            &BotStateNotifier::onAgentInfoUpdated, Qt::UniqueConnection);
}

void BotStateNotifier::notifyCurrentAgentIdChanged(const QString& agentId)
{
    // The id goes out before the materials, so a directly connected listener has already switched
    // when they arrive.
    emit currentAgentIdChanged(agentId);
    const QString materials = agents_.getCurrentAgentModuleMaterials(agentId);
    // The addresses may carry signed queries: the log shows them without.
    writeLog(LogInfo, kTag, "notifyCurrentAgentIdChanged:  agent_id='%s', materialsJson='%s'",
             qUtf8Printable(agentId), qUtf8Printable(addressesForLog(materials)));
    emit floatPageMaterialsChanged(materials);
}

void BotStateNotifier::onAgentInfoUpdated(const QString& agentId)
{
    try {
        const QString current = UserConfig::getCurrentAgentId();
        // The setting is read at each signal, so information landing late for a character switched
        // away from stops here.
        if (agentId != current) {
            writeLog(LogInfo, kTag, "onAgentInfoUpdated: skip (agentId='%s' != current='%s')",
                     qUtf8Printable(agentId), qUtf8Printable(current));
            return;
        }
        const QString materials = agents_.getCurrentAgentModuleMaterials(agentId);
        writeLog(LogInfo, kTag,
                 "onAgentInfoUpdated: forwarding floatPageMaterialsChanged, agentId='%s', "
                 "json_empty=%s",
                 qUtf8Printable(agentId), materials.isEmpty() ? "yes" : "no");
        emit floatPageMaterialsChanged(materials);
    } catch (const std::exception& error) {
        // Qt does not support exceptions leaving a slot, and this also catches those of directly
        // connected receivers.
        writeLog(LogWarning, kTag, "onAgentInfoUpdated exception: agentId='%s' err=%s",
                 qUtf8Printable(agentId), error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onAgentInfoUpdated unknown exception: agentId='%s'",
                 qUtf8Printable(agentId));
    }
}

}
