#pragma once

#include <QDialog>

class QLabel;
class QTimer;
class QWidget;

// The About box: the splash picture, the product text rising through a viewport in an endless
// loop, the contact and web links, and a close mark.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    // Fills the text and shows the window, modal when modal is 1.
    void AboutBox(int modal);

    // One tick of the scrolling timer (public for tests): the text rises 10 twips.
    void scrollTick();
    // Top edge of the text inside its viewport, in twips.
    int textTopTwips() const { return m_textTopTwips; }
    int viewportHeightTwips() const;
    int textHeightTwips() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void FillText();
    void placeText();
    int twipsPerPixel() const;

    QLabel *m_imgSplash;
    QWidget *m_picText;
    QLabel *m_lblText;
    QLabel *m_lblMailTo;
    QLabel *m_lblURL;
    QLabel *m_lblClose;
    QTimer *m_tmrScrolling;
    int m_textTopTwips = 0;
};
