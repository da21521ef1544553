#pragma once

#include <QObject>

class VyrPopupBall;

namespace lumiaro {

class FloatAnalyticsReporter;

/// What the ball raises only to be reported: a move of the ball, its tool card and its button
/// panel shown, a voice change ended and the mouth closed. A report that throws is logged and
/// goes no further.
class FloatBallReports : public QObject {
    Q_OBJECT

public:
    /// Reports through `reporter`, which outlives these reports.
    explicit FloatBallReports(FloatAnalyticsReporter& reporter, QObject* parent = nullptr);

    /// Reports what `ball` raises from now on, while both live.
    void follow(VyrPopupBall& ball);

private:
    FloatAnalyticsReporter& m_reporter;
};

}
