#pragma once
// What the K-line chart asks of whoever sends its requests: its own feed (KLineFeed) when the chart
// has the hub, otherwise a host that hands it bars.

class DataFXTDelegate {
public:
    virtual ~DataFXTDelegate() = default;

    // The period or the price adjustment changed and the chart holds no bars for it (m_ReadNum 0):
    // the sender sends the bars-only request for the chart's period and adjustment.
    virtual void changeFXTPara() = 0;
    // Older bars are wanted: the sender asks for m_PerReadNum bars starting m_ReadNum bars back from the
    // newest.
    virtual void getMoreFXTData() = 0;
};
