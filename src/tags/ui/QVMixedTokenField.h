#pragma once

#include <QStringList>
#include <QTextEdit>

namespace corvantis {

class QVMixedTokenField;

// Told after every edit of a token field by the user.
class QVMixedTokenFieldDelegateProtocol {
public:
    virtual ~QVMixedTokenFieldDelegateProtocol() = default;
    virtual void tokenFieldContentWasUpdated(QVMixedTokenField& field) = 0;
};

// A one-line field that mixes free text with tag tokens: a known tag ("<Artist>") turns into a
// rounded token as soon as its ">" is typed or it is dropped in, all other text stays plain. Its
// content is the ordered list of pieces; a token counts as one character for the insertion point.
// Copying a selection gives the pattern text, tokens written as their names.
class QVMixedTokenField : public QTextEdit {
    Q_OBJECT
public:
    explicit QVMixedTokenField(QWidget* parent = nullptr);
    ~QVMixedTokenField() override;

    // The pieces shown: tag names of `validTokens` are tokens, any other piece is plain text.
    [[nodiscard]] QStringList content() const;
    // Shows the pieces; the delegate is not told.
    void setContent(const QStringList& pieces);

    [[nodiscard]] const QStringList& validTokens() const { return m_validTokens; }
    void setValidTokens(const QStringList& tokens);
    [[nodiscard]] bool isToken(const QString& piece) const { return m_validTokens.contains(piece); }

    [[nodiscard]] QVMixedTokenFieldDelegateProtocol* tagBasedAction() const { return m_delegate; }
    void setTagBasedAction(QVMixedTokenFieldDelegateProtocol* delegate) { m_delegate = delegate; }

    // The index of the piece that holds the insertion point; at a boundary the earlier piece.
    [[nodiscard]] int tokenIndexFromInsertionPoint() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Return or the keypad's Enter, which add no line break.
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;

private:
    // Turns completed tags of the edited piece into tokens, then tells the delegate.
    void controlTextDidChange();
    void keepTypingPlain();
    // The pieces shown, and for each whether it is drawn as a token.
    [[nodiscard]] QStringList pieces(QList<bool>* drawnAsToken) const;
    [[nodiscard]] QString patternBetween(int from, int to) const;

    QStringList m_validTokens;
    QVMixedTokenFieldDelegateProtocol* m_delegate = nullptr;
    bool m_updating = false;
    int m_nextPiece = 1;
};

} // namespace corvantis
