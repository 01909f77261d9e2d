#pragma once

#include "toolkit/Walls.h"

#include <QPointer>

#include <optional>

class QMenu;
class QScrollArea;

namespace corvantis {

class ActionFrontend;

// Declared with the panel host for stored layouts; nothing reads them yet.
enum class StackViewParameterViewConfiguration {
    legacy = 0,
    normal = 1,
    center = 2,
    normalWithTagLibrary = 3,
    centerWithTagLibrary = 4
};
enum class StackViewFragmentViewConfiguration {
    legacy = 0,
    none = 1,
    normal = 2,
    condensed = 3,
    condensedWithMiniControls = 4
};
[[nodiscard]] std::optional<StackViewParameterViewConfiguration> stackViewParameterViewConfiguration(int raw);
[[nodiscard]] std::optional<StackViewFragmentViewConfiguration> stackViewFragmentViewConfiguration(int raw);

// The scrolling document of the panel host: content grows downwards from the top edge.
class FlippedWall : public Wall {
    Q_OBJECT
public:
    explicit FlippedWall(QWidget* parent = nullptr);
};

// A plain container of the main window; it draws nothing itself.
class MultiStepContainerView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The views of the main window the host shows beside a step's own parameter view. They belong to the
// main window; the host only moves them in and out of its containers.
struct StackedViewSources {
    QPointer<QWidget> tagLibraryView;
    QPointer<QWidget> mp3TagLibraryView;
    QPointer<QWidget> fragmentSelectionView;
    QPointer<QWidget> condensedFragmentSelectionView;
    QPointer<QWidget> condensedMiniFragmentSelectionView;
};

// The panel below the action list: the selected step's parameter view, stacked with an optional
// control view above it, an optional centre view (a tag library) and the shared fragment-selection
// control. Without a fragment control the parameter view scrolls instead.
//
// Each layout puts the given views into new containers; the views themselves are never owned: they
// are taken out again before their containers go.
class StackedView : public Wall {
    Q_OBJECT
public:
    explicit StackedView(QWidget* parent = nullptr);
    ~StackedView() override;

    [[nodiscard]] const StackedViewSources& sources() const { return m_sources; }
    void setSources(const StackedViewSources& sources) { m_sources = sources; }

    // The containers of the last layout that had containers; the scrolling layout leaves them as they
    // were.
    [[nodiscard]] QWidget* controlView() const { return m_controlView; }
    void setControlView(QWidget* view) { store(m_controlView, view); }
    [[nodiscard]] QWidget* parameterView() const { return m_parameterView; }
    void setParameterView(QWidget* view) { store(m_parameterView, view); }
    [[nodiscard]] QWidget* centerView() const { return m_centerView; }
    void setCenterView(QWidget* view) { store(m_centerView, view); }
    [[nodiscard]] QWidget* fragmentView() const { return m_fragmentView; }
    void setFragmentView(QWidget* view) { store(m_fragmentView, view); }

    // Takes every view out of the host and drops the containers.
    void removeAllViews();
    void configureWithViews(QWidget* parameterView, QWidget* centerView, QWidget* fragmentView,
                            QWidget* advancedControlView);
    // Shows the step's views and activates the step.
    void activateWithActionFrontEnd(ActionFrontend& step);

    // The scroll view of the scrolling layout, while it is shown.
    [[nodiscard]] QScrollArea* scrollView() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Wall* makeContainer(QWidget* view, const char* identifier);
    [[nodiscard]] QList<QWidget*> storedContainers() const;
    void store(QPointer<QWidget>& field, QWidget* container);
    void installScrollingLayout(QWidget* parameterView);

    StackedViewSources m_sources;
    QPointer<QWidget> m_controlView;
    QPointer<QWidget> m_parameterView;
    QPointer<QWidget> m_centerView;
    QPointer<QWidget> m_fragmentView;
    // The views given to the last layout, taken out again before their containers go.
    QList<QPointer<QWidget>> m_guests;
};

// Rewrites the action pop-up menu each time it is about to show: separator placeholders become real
// separators, the Filter and Advanced Options entries are hidden, and every other item is enabled.
class ActionPopUpMenuSeparatorAwareMenuDelegate : public QObject {
    Q_OBJECT
public:
    explicit ActionPopUpMenuSeparatorAwareMenuDelegate(QObject* parent = nullptr);

    // Rewrites the menu whenever it is about to show.
    void attachTo(QMenu* menu);
    void menuNeedsUpdate(QMenu* menu) const;

    [[nodiscard]] const QString& localizedAdvancedOptionsTitle() const { return m_advancedOptionsTitle; }
    [[nodiscard]] const QString& localizedFilterActionTitle() const { return m_filterTitle; }

private:
    QString m_advancedOptionsTitle;
    QString m_filterTitle;
};

} // namespace corvantis
