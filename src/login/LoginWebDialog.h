#pragma once

#include <QDialog>

class QLabel;
class WebView2Widget;

/// A modal window with a web view, which says that its page is loading until it has, for the
/// messengers' sign-in pages and the questionnaire. It has no Qt parent: `anchor` only gives it its
/// size and place.
class LoginWebDialog : public QDialog {
public:
    LoginWebDialog(const QString& title, QWidget* anchor);
    ~LoginWebDialog() override;

    WebView2Widget* webView() const { return m_webView; }
    /// Whether the dialog still says that its page is loading: until the first navigation ends,
    /// the web view alone would be a blank white window.
    bool isLoading() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WebView2Widget* m_webView;
    QLabel* m_loading;
};
