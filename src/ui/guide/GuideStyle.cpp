/*
 * Returns a fixed style sheet tied to the object name `noviceTutorialClose`; a button without that
 * exact name is not styled by it.
 */
#include "ui/guide/GuideStyle.h"

namespace GuideStyle {

QString tutorialClose()
{
    return QStringLiteral(
        "QPushButton#noviceTutorialClose {  background: transparent;  border: none;  padding: 0;  "
        "margin: 0;}QPushButton#noviceTutorialClose:hover,QPushButton#noviceTutorialClose:pressed,"
        "QPushButton#noviceTutorialClose:checked,QPushButton#noviceTutorialClose:focus { "
        "background: transparent; }");
}

}
