# Written by scripts/unity_groups.py: run it again after adding, renaming or removing a unit.
# Each string is one batch of a target's units compiled together (see the script for the rules).
set(QRV_UNITY_GROUPS_Quorvane91
    "processor/BlockMidi.cpp processor/ClassicRegistrations.cpp processor/ControllerProfiles.cpp ui/controls/CalibrationFileDialogs.cpp ui/controls/LeverSwitchPlate.cpp ui/editor/TopBarLookAndFeel.cpp ui3d/core/OverlayTextLine.cpp ui3d/core/ZBufferBandWorkers.cpp"
    "processor/CalibrationFiles.cpp processor/MidiHandling.cpp processor/MidiLearnMenu.cpp processor/SignalChain.cpp ui3d/views/preamp/PreampLinkageScene.cpp ui3d/views/preamp/PreampUndersideScene.cpp ui3d/views/rotary/RotaryStudioStage.cpp ui3d/views/tonewheel/GeneratorShapes.cpp"
    "processor/ControlSurface.cpp processor/HostTeller.cpp processor/NoteRouting.cpp processor/ParameterSet.cpp processor/PlainDecimal.cpp processor/PresetDrawbarSets.cpp ui/controls/RockerTabletComponent.cpp ui3d/views/scanner/ScannerLineBoxScene.cpp"
    "processor/DocumentChecks.cpp processor/ExactDecimalText.cpp processor/MidiLearn.cpp ui/controls/ControlAttachment.cpp ui/controls/ManualKeyboardComponent.cpp ui/controls/VoicingConditionTable.cpp ui3d/deck/DeckRecords.cpp ui3d/views/CabinetOverlayWidgets.cpp"
    "processor/JsonReader.cpp ui3d/views/keyclick/KeyClickLayout.cpp ui3d/views/keyclick/KeyClickOverlays.cpp ui3d/views/reverb/SpringReverb3DEmitKit.cpp ui3d/views/reverb/SpringReverb3DOverlays.cpp ui3d/views/reverb/SpringReverb3DTankScene.cpp ui3d/views/scanner/ScannerEmitKit.cpp ui3d/views/tonewheel/GeneratorViewLayout.cpp"
    "processor/MidiControllers.cpp processor/MotorModel.cpp processor/ParameterPush.cpp processor/PluginState.cpp processor/TributeMode.cpp ui/controls/KestroUnderReverbKnobComponent.cpp ui/controls/LuthierCalibrationDeckComponent.cpp ui/editor/EditorRefresh.cpp"
    "processor/MidiLearnControl.cpp processor/OutputStage.cpp processor/Registrations.cpp ui/controls/KestroLeftCheekPanelComponent.cpp ui3d/views/keyclick/KeyClickBusbarInset.cpp ui3d/views/keyclick/KeyClickKeyModel.cpp ui3d/views/reverb/SpringReverb3DInput.cpp ui3d/views/tonewheel/GeneratorChassisScene.cpp"
    "processor/PluginProcessor.cpp ui/editor/AudioMidiPanel.cpp ui/editor/EditorLayout.cpp ui/editor/EditorPainting.cpp ui/editor/ExpanderPages.cpp ui3d/deck/DeckTick.cpp ui3d/views/rotary/RotaryControls.cpp ui3d/views/rotary/RotaryDriveScene.cpp"
    "processor/ScreenKeyboardQueue.cpp processor/Tp91Preamp.cpp ui/editor/CreditsCard.cpp ui3d/core/OrbitCamera3D.cpp ui3d/core/SceneEmitter3D.cpp ui3d/core/ZBufferBandBalance.cpp ui3d/core/ZBufferSubmissionGate.cpp ui3d/views/scanner/ScannerSceneMath.cpp"
    "processor/WriteRecord.cpp ui/controls/PhysicalDrawbarComponent.cpp ui3d/core/FrameTarget.cpp ui3d/views/keyclick/KeyClickInput.cpp ui3d/views/preamp/PreampTubesScene.cpp ui3d/views/preamp/TubePreamp3DView.cpp ui3d/views/rotary/RotaryCabinet3DView.cpp ui3d/views/rotary/RotaryPowerAmpScene.cpp"
    "ui/controls/ConsoleFonts.cpp ui/editor/QuorvexLogoPng.cpp ui/editor/WalnutPanel.cpp ui3d/core/FrameClock3D.cpp ui3d/core/FramePacer3D.cpp ui3d/core/TouchPinchGesture.cpp ui3d/core/ZBufferPixelLoopsScalar.cpp ui3d/deck/DeckLayout.cpp"
    "ui/controls/ConsoleReverbKnobComponent.cpp ui/controls/HalfMoonSwitchComponent.cpp ui3d/views/console/ConsoleInteriorAnimation.cpp ui3d/views/keyclick/KeyClick3DView.cpp ui3d/views/keyclick/KeyClickReadouts.cpp ui3d/views/preamp/PreampInput.cpp ui3d/views/rotary/RotaryEmitKit.cpp ui3d/views/scanner/ScannerPreamp3DView.cpp"
    "ui/controls/MainEchoSwitchComponent.cpp ui/controls/VibratoKnobComponent.cpp ui3d/views/preamp/PreampChassisScene.cpp ui3d/views/preamp/PreampHud.cpp ui3d/views/scanner/ScannerInput.cpp ui3d/views/tonewheel/GeneratorPrimitives.cpp ui3d/views/tonewheel/GeneratorViewReadouts.cpp ui3d/views/tonewheel/TonewheelGenerator3DView.cpp"
    "ui/editor/DrawbarBankWiring.cpp ui/editor/DrawerVisibility.cpp ui/editor/FullScreen.cpp ui/editor/MidiHardwareDetection.cpp ui/editor/MotorSwitchesAndGuide.cpp ui/editor/PluginEditor.cpp ui/editor/TabletSliderWiring.cpp ui3d/views/tonewheel/GeneratorCutawayScene.cpp"
    "ui/editor/TopBarControls.cpp ui3d/deck/DeckBindings.cpp ui3d/deck/DeckCalibrationDialogs.cpp ui3d/deck/DeckTelemetry.cpp ui3d/deck/OpenLid3DDeckComponent.cpp ui3d/views/preamp/PreampControlsScene.cpp ui3d/views/reverb/SpringReverb3DPhysics.cpp ui3d/views/tonewheel/GeneratorViewInput.cpp"
    "ui3d/core/FrameBufferLender3D.cpp ui3d/views/console/ConsoleEmitKit.cpp ui3d/views/keyclick/KeyClickEmitKit.cpp ui3d/views/keyclick/KeyClickSceneKeys.cpp ui3d/views/reverb/SpringReverb3DHelices.cpp ui3d/views/reverb/SpringReverb3DView.cpp ui3d/views/scanner/ScannerFrame.cpp ui3d/views/tonewheel/GeneratorPanels.cpp"
    "ui3d/deck/DeckPainting.cpp ui3d/views/console/QvConsoleInterior3DView.cpp ui3d/views/keyclick/KeyClickSceneContacts.cpp ui3d/views/keyclick/KeyClickSceneFrame.cpp ui3d/views/preamp/PreampEmitKit.cpp ui3d/views/rotary/RotaryLouverWallScene.cpp ui3d/views/rotary/RotaryShellScene.cpp ui3d/views/scanner/ScannerBayScene.cpp"
    "ui3d/views/console/ConsoleCables.cpp ui3d/views/console/ConsoleSceneCabinet.cpp ui3d/views/console/ConsoleSceneGenerator.cpp ui3d/views/console/ConsoleScenePreamp.cpp"
)
set(QRV_UNITY_GROUPS_engine_tests
    "tests/engine/CabinetLineTest.cpp tests/engine/EngineVoicesRealtimeTest.cpp tests/engine/FastMathTest.cpp tests/engine/KeyClickTest.cpp tests/engine/RotaryCabinetStabilityTest.cpp tests/engine/RotaryCabinetTest.cpp tests/engine/WheelLeakageTest.cpp tests/engine/WheelOscillatorTest.cpp"
    "tests/engine/PercussionTest.cpp tests/engine/RotorModelTest.cpp tests/engine/TonewheelWheelsTest.cpp"
    "tests/engine/SignalMeasureTest.cpp tests/engine/SpringReverbTest.cpp"
)
set(QRV_UNITY_GROUPS_processor_tests
    "tests/processor/BlockMidiTest.cpp tests/processor/ConcurrencyTest.cpp tests/processor/ConsoleState.cpp tests/processor/HostRecorder.cpp tests/processor/HostTellerLookupTest.cpp tests/processor/JsonReaderTest.cpp tests/processor/MotorModelTest.cpp tests/processor/ParameterSetTest.cpp"
    "tests/processor/CalibrationFilesTest.cpp tests/processor/WriteRecordTest.cpp"
    "tests/processor/NoteRoutingTest.cpp tests/processor/Tp91PreampTest.cpp"
)
set(QRV_UNITY_GROUPS_qrv_pixel_tests
    "tests/gui/GuiTestSupport.cpp tests/gui/XServerWatch.cpp tests/gui/ui3d/OverlayTextLinePaintTest.cpp tests/gui/ui3d/TonewheelGeneratorPaintTest.cpp tests/gui/ui3d/TonewheelGeneratorSceneTest.cpp tests/gui/ui3d/TubePreamp3DSceneTest.cpp"
    "tests/gui/ui3d/ZBufferBandBalanceTest.cpp tests/gui/ui3d/ZBufferSubmissionGateTest.cpp tests/processor/ProcessorHarness.cpp"
)
set(QRV_UNITY_GROUPS_gui_tests
    "tests/gui/CheekPanelTest.cpp tests/gui/PhysicalDrawbarTest.cpp tests/gui/ReverbKnobTest.cpp tests/gui/ui3d/KeyClick3DViewLayoutTest.cpp tests/gui/ui3d/RotaryCabinet3DAmpTest.cpp tests/gui/ui3d/RotaryCabinet3DMicsTest.cpp tests/gui/ui3d/SpringReverb3DEmitKitTest.cpp tests/gui/ui3d/TonewheelGeneratorRobustnessTest.cpp"
    "tests/gui/ConcurrencyEditorTest.cpp tests/gui/EditorStateRestoreTest.cpp tests/gui/TopBarAudioMidiPanelTest.cpp tests/gui/TopBarControlsTest.cpp tests/gui/TopBarFullScreenTest.cpp tests/gui/TopBarLookAndFeelTest.cpp tests/gui/TopBarMidiDetectionTest.cpp tests/gui/ui3d/TonewheelGeneratorDeckTest.cpp"
    "tests/gui/ConsoleFontsTest.cpp tests/gui/ui3d/KeyClick3DViewKeyModelTest.cpp tests/gui/ui3d/ScannerPreamp3DViewTest.cpp tests/gui/ui3d/SpringReverb3DPhysicsTest.cpp tests/gui/ui3d/SpringReverb3DViewTest.cpp"
    "tests/gui/CreditsCardTest.cpp tests/gui/ExpanderWiringTest.cpp"
    "tests/gui/EditorLayoutTest.cpp tests/gui/MotorEditorLifecycleTest.cpp"
    "tests/gui/LeverSwitchTest.cpp tests/gui/ui3d/DeckBindingsTest.cpp tests/gui/ui3d/DeckDialogsTest.cpp tests/gui/ui3d/DeckLayoutTest.cpp tests/gui/ui3d/DeckPaintRateTest.cpp tests/gui/ui3d/DeckRecordsTest.cpp tests/gui/ui3d/DeckRobustnessTest.cpp tests/gui/ui3d/DeckTabAnswerTest.cpp"
    "tests/gui/ManualKeyboardTest.cpp tests/gui/ui3d/CabinetOverlayWidgetsTest.cpp tests/gui/ui3d/FullyCoveredPixelsTest.cpp tests/gui/ui3d/HeldLevel3DTest.cpp tests/gui/ui3d/KeyClick3DViewInputTest.cpp tests/gui/ui3d/TonewheelGeneratorInputTest.cpp tests/gui/ui3d/TonewheelGeneratorLayoutTest.cpp tests/gui/ui3d/TouchPinchGestureTest.cpp"
    "tests/gui/VibratoKnobTest.cpp tests/gui/ui3d/RotaryCabinet3DDeckTest.cpp tests/gui/ui3d/RotaryCabinet3DShellTest.cpp tests/gui/ui3d/RotaryCabinet3DViewTest.cpp tests/gui/ui3d/TonewheelGeneratorStateTest.cpp tests/gui/ui3d/WindowSystemQueueTest.cpp"
    "tests/gui/ui3d/ConsoleInteriorDeckTest.cpp tests/gui/ui3d/ConsoleInteriorViewTest.cpp"
    "tests/gui/ui3d/KeyClick3DViewAuditionTest.cpp tests/gui/ui3d/KeyClick3DViewDeckTest.cpp"
    "tests/gui/ui3d/OrbitInput3DTest.cpp tests/gui/ui3d/SceneEmitterBoxTest.cpp tests/gui/ui3d/SceneEmitterQuadTest.cpp"
    "tests/gui/ui3d/PreampViewsDeckTest.cpp tests/gui/ui3d/TubePreamp3DViewTest.cpp"
)
