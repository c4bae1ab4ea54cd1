#pragma once

class CallRecording;
class SelectedGroup;
class TelephonyPanel;
class UboxApi;
class UboxConnection;

// The record button: records the line into a WAV file the operator names, until pressed again.
class CallRecorder {
public:
    CallRecorder(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel, SelectedGroup& group,
                 CallRecording& recording);

    void RecordVoiceClick();

private:
    UboxApi& m_api;
    UboxConnection& m_connection;
    TelephonyPanel& m_panel;
    SelectedGroup& m_group;
    CallRecording& m_recording;
};
