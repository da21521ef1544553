#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class LoadStateWidget;
class QLabel;
class QScrollArea;
class QVBoxLayout;

/// One tab of the records: a column header and rows of fixed height, filled page by page with a
/// cursor until the server says the last page has come. The tab asks for pages through its
/// load-more handler and is told the answers.
class ConsumeRecordTabBase : public QWidget {
    Q_OBJECT

public:
    using LoadMore = std::function<void(qint64 cursor)>;

    // Design pixels.
    static constexpr int kHeaderHeight = 62;
    static constexpr int kRowHeight = 68;
    static constexpr int kVisibleRows = 7;
    static constexpr int kFooterHeight = 44;
    /// More rows than this get the "没有更多" footer on the last page.
    static constexpr int kNoMoreMinRows = 5;
    /// Space kept between a shortened cell and the next column.
    static constexpr int kCellGap = 20;

    ConsumeRecordTabBase(double sideMargin, std::vector<int> columnPositions, QWidget* parent);

    void setHeaders(const QStringList& titles);
    void setLoadMoreHandler(LoadMore handler) { m_loadMore = std::move(handler); }
    void applyScale(double scale);
    void clearRows();
    void loadData();
    void loadMore(qint64 cursor);
    void pageLoaded(qint64 nextCursor, bool isLast, qint64 requestedCursor);
    void pageLoadFailed(int code, const QString& message, qint64 cursor);
    void appendNoMoreFooter();

    int rowCount() const { return int(m_rows.size()); }
    bool isLoading() const { return m_isLoading; }
    bool isLastPage() const { return m_isLastPage; }
    qint64 nextCursor() const { return m_nextCursor; }
    bool hasFooter() const { return m_footer != nullptr; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    LoadStateWidget* loadState() const { return m_loadState; }
    const QList<QWidget*>& rows() const { return m_rows; }

protected:
    int px(double value) const;
    /// Where cell `index` of a row starts.
    int columnX(int index) const;
    /// Puts the server's `text` in a cell of a row, sized to it; a text longer than the room up
    /// to the next column (or the row's end) ends in an ellipsis there, so that it never runs
    /// over its neighbour.
    void fitCell(QLabel* label, int index, const QString& text) const;
    /// Adds one row per record, laid out and painted once.
    void appendRows(const char* logName, int count, const std::function<QWidget*(int)>& make);
    QWidget* listContainer() const { return m_list; }

    void resizeEvent(QResizeEvent* event) override;

private:
    void onScrolled(int value);
    void fillViewport();

    double m_sideMargin;
    std::vector<int> m_columnPositions;
    double m_scale = 1.0;
    int m_columnCount = 0;
    int m_columnWidth = 0;
    QWidget* m_headerBar;
    QList<QLabel*> m_headers;
    QScrollArea* m_scrollArea;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    LoadStateWidget* m_loadState;
    QList<QWidget*> m_rows;
    QLabel* m_footer = nullptr;
    LoadMore m_loadMore;
    qint64 m_nextCursor = 0;
    qint64 m_failedCursor = 0;
    bool m_isLastPage = false;
    bool m_isLoading = false;
};
