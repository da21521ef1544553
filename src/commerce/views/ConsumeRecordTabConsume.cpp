/*
 * Builds the consumption records' rows: three text cells and a fourth cell that joins the amount
 * to a badge. appendRecords gives the base class a factory that calls createRow for each index.
 * The base supplies scale, column starts and shortening, while the amount box is measured and
 * placed here.
 */
#include "commerce/views/ConsumeRecordTabConsume.h"

#include "commerce/views/ShopStyle.h"
#include "proto/commerce_common.pb.h"
#include "proto/privilege_common.pb.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSideMargin = 10.0;
constexpr int kBadgeGap = 4;
constexpr int kBadge = 40;
// Floor for the badge on small scales: at 0.25 the 40 design pixels would give 10, and 16 is used.
constexpr int kSmallestBadge = 16;

}

// The four positions match the four headers below in order; createRow uses the last one for the
// amount box.
ConsumeRecordTabConsume::ConsumeRecordTabConsume(QWidget* parent)
    : ConsumeRecordTabBase(kSideMargin, {30, 300, 460, 750}, parent)
{
    setHeaders({QStringLiteral("时间"), QStringLiteral("角色"), QStringLiteral("消耗原因"),
                QStringLiteral("消耗额度")});
}

void ConsumeRecordTabConsume::appendRecords(
    const google::protobuf::RepeatedPtrField<nexo::qz::common::ConsumeRecordDetail>& records)
{
    appendRows("ConsumeRecordTabConsume", records.size(),
               [&](int i) { return createRow(records.Get(i)); });
}

QWidget* ConsumeRecordTabConsume::createRow(const nexo::qz::common::ConsumeRecordDetail& record)
{
    const int rowHeight = px(kRowHeight);
    auto* row = new QWidget(listContainer());
    row->setFixedHeight(rowHeight);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(StyleSheet::ruledRow(Palette::kShopRecordRowRule));
    QFont font;
    font.setPixelSize(std::max(px(20), 10));
    const int badge = std::max(px(kBadge), kSmallestBadge);
    // The order is the column order. Pointers into `record` suffice, since they are used only
    // within this call.
    const std::string* texts[] = {&record.timestamp(), &record.agent_name(), &record.desc()};
    for (int column = 0; column < 3; ++column) {
        // The server's texts, the character's name among them, shown as sent.
        auto* label = new QLabel(row);
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        label->setStyleSheet(ShopStyle::recordConsumeCell());
        fitCell(label, column, QString::fromStdString(*texts[column]));
        label->move(columnX(column), (rowHeight - label->height()) / 2);
    }

    // Amount and badge share a box so that they are placed as one cell. The amount does not go
    // through fitCell, so it is shown in full at its own width.
    auto* box = new QWidget(row);
    box->setStyleSheet(ShopStyle::recordAmountBox());
    auto* amount = new QLabel(box);
    amount->setTextFormat(Qt::PlainText);
    amount->setText(QString::fromStdString(record.amount_display()));
    amount->setFont(font);
    amount->setStyleSheet(ShopStyle::recordConsumeAmount());
    // The amount's size must be known here, because the badge's position and the box's size follow
    // from it.
    amount->adjustSize();
    // Goods that are neither token nor coin keep a null path, and their box is just as large as
    // the amount.
    const char* badgePath = nullptr;
    if (record.goods_type() == nexo::qz::common::GOODS_TYPE_ASSET_TOKEN)
        badgePath = kTokenBadge;
    else if (record.goods_type() == nexo::qz::common::GOODS_TYPE_ASSET_COIN)
        badgePath = kCoinBadge;
    if (badgePath) {
        auto* icon = new QLabel(box);
        icon->setObjectName(QStringLiteral("consumeRecordBadge"));
        icon->setGeometry(amount->width() + px(kBadgeGap), 0, badge, badge);
        const double dpr = icon->devicePixelRatioF();
        QPixmap picture(QString::fromLatin1(badgePath));
        if (!picture.isNull()) {
            // Scaled to physical pixels for a sharp picture: a badge of 27 at a ratio of 1.25
            // needs 33.75, so 34. The ratio set on the picture brings it back to its logical size.
            const int side = int(std::ceil(badge * dpr));
            picture = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            picture.setDevicePixelRatio(dpr);
            icon->setPixmap(picture);
        }
        // The badge's room is kept even if its picture did not load, so the box's size does not
        // depend on the resource.
        box->setFixedSize(amount->width() + px(kBadgeGap) + badge, badge);
    } else {
        box->setFixedSize(amount->size());
    }
    amount->move(0, (box->height() - amount->height()) / 2);
    box->move(columnX(3), (rowHeight - box->height()) / 2);
    return row;
}
