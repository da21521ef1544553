/*
 * Remembers the last loaded address and medium so that `retry` can hand them back until `forget`
 * clears both.
 */
#include "game/views/StrategyRequest.h"

namespace lumiaro {

void StrategyRequest::load(const QUrl& url, Medium medium)
{
    m_loaded = {url, medium};
}

void StrategyRequest::forget()
{
    m_loaded = {};
}

std::optional<StrategyRequest::Retry> StrategyRequest::retry() const
{
    if (m_loaded.medium == Medium::None || m_loaded.url.isEmpty())
        return std::nullopt;
    return m_loaded;
}

}
