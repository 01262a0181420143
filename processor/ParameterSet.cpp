/*
 * Builds the framework's parameters from the rows of the parameter table and converts their values
 * to and from display text. createLayout makes one parameter per row, and the row's kind picks the
 * class. A decimal row with its own text style gets valueToText and textToValue as callbacks,
 * which undo each other up to the rounding of the shown text.
 */
#include "processor/ParameterSet.h"

#include <cmath>

namespace ParameterSet
{
namespace
{
constexpr juce::juce_wchar kDegreeSign = 0x00B0;
constexpr float kSpreadFullScaleDegrees = 180.0f;  // the microphones' widest spread, shown in degrees

juce::StringArray choiceTexts (const Entry& entry)
{
    juce::StringArray texts;
    // Null slots are skipped, so a choice's index counts only the texts present; a null between
    // two texts would move the later ones down by one.
    for (auto* text : entry.choices)
        if (text != nullptr)
            texts.add (text);
    return texts;
}

std::unique_ptr<juce::RangedAudioParameter> createParameter (const Entry& entry)
{
    const juce::ParameterID id { entry.id, 1 };
    const auto name = displayName (entry);

    switch (entry.kind)
    {
        case Kind::integer:
            return std::make_unique<juce::AudioParameterInt> (id, name, (int) entry.minValue, (int) entry.maxValue,
                                                              (int) entry.defaultValue);
        case Kind::boolean:
            return std::make_unique<juce::AudioParameterBool> (id, name, entry.defaultValue >= 0.5f);
        case Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, name, choiceTexts (entry), (int) entry.defaultValue);
        case Kind::decimal:
            break;
    }

    auto attributes = juce::AudioParameterFloatAttributes();
    // Both callbacks hold a reference to the table row, not a copy, so the row must outlive the
    // parameter.
    if (entry.valueText != ValueText::standard)
        attributes = attributes.withStringFromValueFunction ([&entry] (float v, int) { return valueToText (entry, v); })
                               .withValueFromStringFunction ([&entry] (const juce::String& t) { return textToValue (entry, t); });

    return std::make_unique<juce::AudioParameterFloat> (id, name,
                                                        juce::NormalisableRange<float> (entry.minValue, entry.maxValue, entry.step, 1.0f),
                                                        entry.defaultValue, attributes);
}
} // namespace

juce::String displayName (const Entry& entry)
{
    return entry.nameSuffix != nullptr ? juce::String (entry.name) + entry.nameSuffix : juce::String (entry.name);
}

juce::String valueToText (const Entry& entry, float value)
{
    switch (entry.valueText)
    {
        case ValueText::reverbSeconds:
            return juce::String (reverbDecaySeconds (value), 1) + " s";
        case ValueText::spreadDegrees:
            // Rounded to whole degrees: 0.333 gives 59.94 and shows 60°, which reads back as
            // 0.3333.
            return juce::String ((int) std::lround (value * kSpreadFullScaleDegrees)) + juce::String::charToString (kDegreeSign);
        case ValueText::standard:
            break;
    }
    return juce::String (value);
}

// The inverse of the value texts, so that typing what a field shows ("2.6 s", "144°") gives that value back.
float textToValue (const Entry& entry, const juce::String& text)
{
    // Reads the leading number and ignores a unit behind it; text without a number counts as 0.
    const float number = text.trim().getFloatValue();
    switch (entry.valueText)
    {
        case ValueText::reverbSeconds:
            // Inverts reverbDecaySeconds from its values at 0 and 1, which holds only while that
            // function is a straight line with different ends. With ends of 1 s and 3 s, say, 2 s
            // would give 0.5.
            return juce::jlimit (entry.minValue, entry.maxValue,
                                 (number - reverbDecaySeconds (0.0f)) / (reverbDecaySeconds (1.0f) - reverbDecaySeconds (0.0f)));
        case ValueText::spreadDegrees:
            return juce::jlimit (entry.minValue, entry.maxValue, number / kSpreadFullScaleDegrees);
        case ValueText::standard:
            break;
    }
    return number;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& entry : kTable)
        layout.add (createParameter (entry));
    return layout;
}
} // namespace ParameterSet
