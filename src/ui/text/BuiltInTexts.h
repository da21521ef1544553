#pragma once

#include <QTranslator>

class QCoreApplication;

/// The few words that Qt's own widgets show (the edit menu of a text field, the standard buttons
/// of a message box) in the program's Chinese. Qt ships them in English only, so without this a
/// right click in a name field or the button of a notice reads "Select All" or "OK" in the middle
/// of a Chinese window, whatever the system's language. Every other text passes through.
class BuiltInTexts : public QTranslator {
    Q_OBJECT
public:
    /// Installs one for the application, owned by it.
    static void install(QCoreApplication& application);

    bool isEmpty() const override;
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;

private:
    explicit BuiltInTexts(QObject* parent);
};
