/*
 * Draws one picture stretched over the card, starting with a placeholder and changing to a loaded
 * image when one arrives. setGoodsInfo() starts a load, and m_loadGeneration ties the answer to
 * the latest call. paintEvent() draws through scaledPicture(), which keeps a single scaled copy
 * for all cards. Constructing a card also reports its exposure.
 */
#include "commerce/views/membership/MembershipFreeCard.h"

#include "commerce/CommerceService.h"
#include "sdk/pharox/Events.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/window/IHostWindow.h"

#include <QPainter>

#include <cmath>

namespace {

const QString kPlaceholder =
    QStringLiteral(":/Lumiaro/resources/img_membership_free_card_placeholder.png");
constexpr int kMembershipScene = 5;

}

MembershipFreeCard::MembershipFreeCard(const CommerceService& service, int fromId, QWidget* parent)
    : QWidget(parent)
    , m_placeholder(uiutils::LegacyImageLoader::loadLocalCached(kPlaceholder))
    , m_pixmap(m_placeholder)
{
    setAttribute(Qt::WA_TranslucentBackground);
    reportExpose(ElementId::BaseBenefitList, PageId::SubscriptionPage,
                 IHostWindow::pageSessionIn(parent, int(PageId::SubscriptionPage)),
                 service.buildCommerceReportParams(kMembershipScene, fromId, {}));
}

void MembershipFreeCard::setGoodsInfo(const commerce::MonthlyGoodsInfo* info)
{
    m_pixmap = m_placeholder;
    m_showsPlaceholder = true;
    // Raised before the early return, so passing null also discards a load still under way. If a
    // second call follows the first, the first answer holds 1, finds the counter at 2 and is
    // dropped.
    const std::uint64_t generation = ++m_loadGeneration;
    update();
    if (!info || info->bgImageUrl.isEmpty())
        return;
    loadPixmap(ImageRequest::fromSource(info->bgImageUrl), this,
               [this, generation](const QPixmap& pixmap, const ImageResult&) {
                   // A failed load leaves the placeholder on show.
                   if (pixmap.isNull() || generation != m_loadGeneration)
                       return;
                   m_pixmap = pixmap;
                   m_showsPlaceholder = false;
                   update();
               });
}

void MembershipFreeCard::paintEvent(QPaintEvent*)
{
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, scaledPicture());
}

QPixmap MembershipFreeCard::scaledPicture() const
{
    // The last copy serves every card of the same picture and size: the card repaints with
    // each hover of the page, and the next page's card is the same.
    struct Scaled {
        qint64 source = 0;
        QSize size;
        double ratio = 0;
        QPixmap pixmap;
    };
    static Scaled last;
    const double ratio = devicePixelRatioF();
    const QSize target(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    // The ratio is compared as well as the size: 200 wide at 1.5 and 300 wide at 1 both need 300
    // pixels, but their copies must carry different ratios.
    if (last.pixmap.isNull() || last.source != m_pixmap.cacheKey() || last.size != target
        || last.ratio != ratio) {
        last.pixmap = m_pixmap.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        last.pixmap.setDevicePixelRatio(ratio);
        last.source = m_pixmap.cacheKey();
        last.size = target;
        last.ratio = ratio;
    }
    return last.pixmap;
}
