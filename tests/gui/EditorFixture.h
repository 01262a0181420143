#pragma once

#include "GuiTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

#include <memory>
#include <utility>
#include <vector>

namespace qrvtest
{
// While it lives the process counts as the standalone application (the framework's application
// factory is set), so processors and editors built meanwhile take their standalone form.
class ScopedStandaloneForm
{
public:
    explicit ScopedStandaloneForm (bool standalone) : previous (juce::JUCEApplicationBase::createInstance)
    {
        juce::JUCEApplicationBase::createInstance = standalone ? &noApplication : nullptr;
    }
    ~ScopedStandaloneForm() { juce::JUCEApplicationBase::createInstance = previous; }
    ScopedStandaloneForm (const ScopedStandaloneForm&) = delete;
    ScopedStandaloneForm& operator= (const ScopedStandaloneForm&) = delete;

private:
    static juce::JUCEApplicationBase* noApplication() { return nullptr; }
    juce::JUCEApplicationBase::CreateInstanceFunction previous;
};

// Every repaint that the editor's timer and visibility pass request.
struct RepaintLog : NewProjectAudioProcessorEditor::RepaintListener
{
    struct Entry
    {
        juce::Component* target;
        juce::Rectangle<int> area;  // empty: the whole target
    };

    void repaintRequested (juce::Component& target, juce::Rectangle<int> area) override { entries.push_back ({ &target, area }); }

    int count (const juce::Component* target) const
    {
        int n = 0;
        for (const auto& e : entries)
            n += e.target == target ? 1 : 0;
        return n;
    }
    bool contains (const juce::Component* target, juce::Rectangle<int> area) const
    {
        for (const auto& e : entries)
            if (e.target == target && e.area == area)
                return true;
        return false;
    }
    void clear() { entries.clear(); }

    std::vector<Entry> entries;
};

// An organ processor and its editor, in the standalone or the hosted form.
struct EditorFixture
{
    explicit EditorFixture (bool standalone = true)
        : form (standalone), processor (std::make_unique<NewProjectAudioProcessor>()),
          editor (std::make_unique<NewProjectAudioProcessorEditor> (*processor))
    {
    }
    ~EditorFixture()
    {
        editor.reset();
        processor.reset();
    }

    void setSize (int w, int h) { editor->setSize (w, h); }
    juce::Image paint() { return render (*editor); }
    void tick() { editor->timerCallback(); }
    MouseDriver mouse() { return MouseDriver (*editor); }

    // A click on a component of the editor in the framework's order: the component's own handler
    // first, then the editor's nested credits listener, which sees every press inside the editor.
    void clickOn (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods = MouseDriver::left())
    {
        MouseDriver driver (target);
        driver.press (local, mods);
        editor->creditsDismissListener.mouseDown (driver.eventAt (local, mods, 1, false));
        driver.release (local);
    }

    // A click at a point of the editor, delivered to whatever the framework's hit test finds there.
    juce::Component* clickThrough (juce::Point<float> at, juce::ModifierKeys mods = MouseDriver::left())
    {
        editor->setVisible (true);  // the hit test only finds visible components
        auto* target = editor->getComponentAt (at);
        if (target != nullptr)
            clickOn (*target, target->getLocalPoint (editor.get(), at), mods);
        return target;
    }

    ScopedStandaloneForm form;
    MenuCatcher menus;
    std::unique_ptr<NewProjectAudioProcessor> processor;
    std::unique_ptr<NewProjectAudioProcessorEditor> editor;
};
} // namespace qrvtest
