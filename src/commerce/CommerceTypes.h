#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <vector>

/// The flat records of the shop and the wallet, copied freely by chips, dialogs and pages.
/// Amounts and times are 64-bit as the server sends them.
namespace commerce {

struct TokenBatch {
    qint64 balance = 0;
    /// Seconds since the epoch.
    qint64 expireTime = 0;
};

struct CoinBubbleItem {
    QString title;
    QString content;
    QString color;
};

/// The user's membership and balances as last applied.
struct PrivilegeInfos {
    bool isVip = false;
    qint64 vipExpireTime = 0;
    QString vipExpireTimeText;
    /// 0 none, 1 open, 2 expired.
    int openStatus = 0;
    qint64 tokenBalance = 0;
    std::vector<TokenBatch> tokenBatches;
    QString tokenDesc;
    qint64 coinBalance = 0;
    std::vector<CoinBubbleItem> coinItems;
    QString coinDesc;
};

struct MonthlyGoodsInfo {
    QString goodsId;
    QString name;
    QString validity;
    float price = 0;
    QString avg;
    QString badge;
    QString agreementDesc;
    QString agreementName;
    QString agreementUrl;
    bool isAutoRenew = false;
    QString bgImageUrl;
    QStringList gift;
    QStringList base;

    bool operator==(const MonthlyGoodsInfo&) const = default;
};

struct MonthlyGoodsItem {
    QString spuDesc;
    QString spuBgImageUrl;
    QList<MonthlyGoodsInfo> freeCards;
    QList<MonthlyGoodsInfo> paidCards;
};

struct TokenGoodsInfo {
    QString goodsId;
    QString validity;
    QList<int> recommend;
    int minExchangeNum = 0;
    int exchangeRatio = 0;
    QString minExchangePlacehold;
};

struct TokenGoodsItem {
    QString spuDesc;
    QList<TokenGoodsInfo> goodsInfos;
};

struct CoinGoodsInfos {
    QString goodsId;
    QString badge;
    QString pic;
    QString desc;
    qint64 num = 0;
    QString price;
};

struct CoinGoodsItem {
    QString spuDesc;
    QList<CoinGoodsInfos> goodsInfos;
};

struct ConsumeRatiosInfos {
    QString sceneIcon;
    QString sceneName;
    int sceneAmount = 0;
    QString sceneUnit;
    int consumeNum = 0;
    QString consumeUnit;
};

struct BannerDataItem {
    QString pic;
    QString jumpUrl;
    QStringList exposeStatUrls;
    QStringList clickStatUrls;
    QString materialId;
    QString ruleId;
};

}

Q_DECLARE_METATYPE(commerce::PrivilegeInfos)
