<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AboutUs</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>多通道温度采集系统</source>
        <translation>Multi-channel Temperature Acquisition System</translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>版本：V1.0</source>
        <translation>Version: V1.0</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>版本：</source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>版权所有 © daqstation</source>
        <translation>Copyright © daqstation</translation>
    </message>
    <message>
        <source>Quorvex Temp</source>
        <translation>Quorvex Temp</translation>
    </message>
</context>
<context>
    <name>AcquisitionDevice</name>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>设备测试成功！</source>
        <translation>Device test passed!</translation>
    </message>
    <message>
        <source>采集设备</source>
        <translation>Acquisition Devices</translation>
    </message>
    <message>
        <source>采集设备设置</source>
        <translation>Acquisition Device Settings</translation>
    </message>
    <message>
        <source>设备型号：</source>
        <translation>Device model:</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>扫描间隔：</source>
        <translation>Scan interval:</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>采集速率：</source>
        <translation>Scan rate:</translation>
    </message>
    <message>
        <source>通讯方式：</source>
        <translation>Connection:</translation>
    </message>
    <message>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>设备设置</source>
        <translation>Device Settings</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>连接状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Device model</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>扫描间隔</source>
        <translation>Scan interval</translation>
    </message>
    <message>
        <source>采集速率</source>
        <translation>Scan rate</translation>
    </message>
    <message>
        <source>配置文件</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>设备测试中，请稍候！</source>
        <translation>The device test is running, please wait!</translation>
    </message>
    <message>
        <source>设备型号没有可用的驱动：</source>
        <translation>No driver is available for the device model: </translation>
    </message>
    <message>
        <source>串口号：</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>设备名：</source>
        <translation>Device name:</translation>
    </message>
    <message>
        <source>无效：</source>
        <translation>Unused:</translation>
    </message>
    <message>
        <source>该序列号已登记为其他型号的设备：</source>
        <translation>This serial number is registered for another model: </translation>
    </message>
    <message>
        <source>请先输入序列号！</source>
        <translation>Please enter the serial number first!</translation>
    </message>
    <message>
        <source>请先选择配置文件！</source>
        <translation>Please select a configuration first!</translation>
    </message>
    <message>
        <source>连接信息错误！</source>
        <translation>Invalid connection settings!</translation>
    </message>
    <message>
        <source>数据保存成功！</source>
        <translation>Data saved!</translation>
    </message>
    <message>
        <source>数据保存失败！</source>
        <translation>Failed to save the data!</translation>
    </message>
    <message>
        <source>请先选择需要删除的文件！</source>
        <translation>Please select the device to delete first!</translation>
    </message>
    <message>
        <source>是否删除</source>
        <translation>Delete </translation>
    </message>
    <message>
        <source>删除数据失败！</source>
        <translation>Failed to delete the data!</translation>
    </message>
    <message>
        <source>参数设置中，请稍等...</source>
        <translation>Applying settings, please wait...</translation>
    </message>
    <message>
        <source>设备连接失败！</source>
        <translation>Failed to connect the device!</translation>
    </message>
    <message>
        <source>获取序列号失败！</source>
        <translation>Failed to read the serial number!</translation>
    </message>
    <message>
        <source>同步设备时间失败！</source>
        <translation>Failed to set the device clock!</translation>
    </message>
    <message>
        <source>通道设置失败,请退出重试!</source>
        <translation>Channel setup failed, please close and try again!</translation>
    </message>
    <message>
        <source>获取通道数据失败,请退出重试!</source>
        <translation>Failed to read the channel data, please close and try again!</translation>
    </message>
    <message>
        <source>采集间隔异常,请退出重试!</source>
        <translation>Failed to set the scan interval, please close and try again!</translation>
    </message>
    <message>
        <source>通道数不匹配！</source>
        <translation>The number of channels does not match!</translation>
    </message>
    <message>
        <source>蓝牙扫描中，请稍等...</source>
        <translation>Scanning for Bluetooth devices, please wait...</translation>
    </message>
    <message>
        <source>通道配置中没有可测量的通道！</source>
        <translation>The channel configuration has no channel to measure!</translation>
    </message>
    <message>
        <source>以下通道没有有效的测量值：%1</source>
        <translation>These channels have no valid reading: %1</translation>
    </message>
    <message>
        <source>设备未保存：所选配置文件没有通道。</source>
        <translation>The device was not saved: the selected configuration has no channels.</translation>
    </message>
    <message>
        <source>设备未保存：保存设备需要配置文件，请先选择配置文件，再测试。</source>
        <translation>The device was not saved: a device is saved with its configuration. Select a configuration first, then test again.</translation>
    </message>
    <message>
        <source>IP/COM</source>
        <translation>IP/COM</translation>
    </message>
    <message>
        <source>Port/BaudRate</source>
        <translation>Port/Baud rate</translation>
    </message>
    <message>
        <source>设备未保存：扫描间隔 %1 秒小于所选配置文件在此采集速率下的最小扫描间隔 %2 秒。请把扫描间隔改为 %2 秒或更长，再测试。</source>
        <translation>The device was not saved: the scan interval of %1 s is shorter than the minimum scan interval of the selected configuration at this rate, %2 s. Set the scan interval to %2 s or longer, then test again.</translation>
    </message>
    <message>
        <source>设备未保存：扫描间隔 %1 秒小于所选配置文件在此采集速率下的最小扫描间隔 %2 秒。请把扫描间隔改为 %2 秒或更长，再保存。</source>
        <translation>The device was not saved: the scan interval of %1 s is shorter than the minimum scan interval of the selected configuration at this rate, %2 s. Set the scan interval to %2 s or longer, then save again.</translation>
    </message>
    <message>
        <source>设备未保存：扫描间隔 %1 秒小于所设通道在此采集速率下的最小扫描间隔 %2 秒。请把扫描间隔改为 %2 秒或更长，再测试。</source>
        <translation>The device was not saved: the scan interval of %1 s is shorter than the minimum scan interval of the device's channels at this rate, %2 s. Set the scan interval to %2 s or longer, then test again.</translation>
    </message>
    <message>
        <source>设备未保存：扫描间隔 %1 秒小于所设通道在此采集速率下的最小扫描间隔 %2 秒。请把扫描间隔改为 %2 秒或更长，再保存。</source>
        <translation>The device was not saved: the scan interval of %1 s is shorter than the minimum scan interval of the device's channels at this rate, %2 s. Set the scan interval to %2 s or longer, then save again.</translation>
    </message>
    <message>
        <source>通道配置有误，未发送到设备！</source>
        <translation>The channel configuration is not valid and was not sent to the device!</translation>
    </message>
    <message>
        <source>通讯类型</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>设备型号 %1 不在可选的型号中，此设备不能测试或保存。可选的型号列在 run/config.ini 的 [Acquisition] 中的 Mode= 里：把 %1 加入其中，再点击一次“采集设备”。</source>
        <translation>The device model %1 is not among the models offered: this device cannot be tested or saved. The models offered are listed in run/config.ini, in Mode= under [Acquisition]: add %1 there, then click Acquisition Devices again.</translation>
    </message>
</context>
<context>
    <name>AcquisitionSet</name>
    <message>
        <source>设备连接</source>
        <translation>Device Connection</translation>
    </message>
    <message>
        <source>设备型号：</source>
        <translation>Device model:</translation>
    </message>
    <message>
        <source>串口号：</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>波特率测试</source>
        <translation>Baud Rate Test</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>设备设置</source>
        <translation>Device Settings</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <source>模块地址：</source>
        <translation>Module address:</translation>
    </message>
    <message>
        <source>串口波特率：</source>
        <translation>Serial baud rate:</translation>
    </message>
    <message>
        <source>子网掩码：</source>
        <translation>Subnet mask:</translation>
    </message>
    <message>
        <source>端口地址：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>滤波次数：</source>
        <translation>Filter count:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>参数获取中，请稍等...</source>
        <translation>Reading settings, please wait...</translation>
    </message>
    <message>
        <source>设备连接失败,请退出重试！</source>
        <translation>Device connection failed, please close and try again!</translation>
    </message>
    <message>
        <source>数据获取失败,请退出重试!</source>
        <translation>Failed to read the settings, please close and try again!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>设备型号没有可用的驱动：</source>
        <translation>No driver is available for the device model: </translation>
    </message>
    <message>
        <source>IP地址格式错误！</source>
        <translation>Invalid IP address!</translation>
    </message>
    <message>
        <source>子网掩码格式错误！</source>
        <translation>Invalid subnet mask!</translation>
    </message>
    <message>
        <source>端口地址应为1-65535！</source>
        <translation>The port must be 1-65535!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>请先连接设备！</source>
        <translation>Please connect the device first!</translation>
    </message>
    <message>
        <source>参数设置中，请稍等...</source>
        <translation>Applying settings, please wait...</translation>
    </message>
    <message>
        <source>设置成功！</source>
        <translation>Settings applied!</translation>
    </message>
    <message>
        <source>设置失败！</source>
        <translation>Settings not applied!</translation>
    </message>
    <message>
        <source>测试中，请稍等...</source>
        <translation>Testing, please wait...</translation>
    </message>
    <message>
        <source>测试失败！</source>
        <translation>Test failed!</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>断开设备失败，请重试！</source>
        <translation>The device did not disconnect, please try again!</translation>
    </message>
    <message>
        <source>测试成功。</source>
        <translation>Test passed.</translation>
    </message>
    <message>
        <source>设备通信中，请稍候！</source>
        <translation>Talking to the device, please wait!</translation>
    </message>
    <message>
        <source>请先关闭设备！</source>
        <translation>Please disconnect the device first!</translation>
    </message>
    <message>
        <source>采集器设置</source>
        <translation>Device Settings</translation>
    </message>
</context>
<context>
    <name>AuditLogPdf</name>
    <message>
        <source>操作时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>操作类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>无法生成PDF文档。</source>
        <translation>The PDF document cannot be created.</translation>
    </message>
    <message>
        <source>警告信息</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>操作说明</source>
        <translation>Details</translation>
    </message>
</context>
<context>
    <name>Backup</name>
    <message>
        <source>数据库仍在使用中，请先停止采集。</source>
        <translation>The database is still in use; stop the acquisition first.</translation>
    </message>
    <message>
        <source>复制数据库文件失败：%1</source>
        <translation>Copying the database file failed: %1</translation>
    </message>
    <message>
        <source>无法保留原数据库文件。</source>
        <translation>The previous database file could not be kept.</translation>
    </message>
    <message>
        <source>无法替换数据库文件。</source>
        <translation>The database file could not be replaced.</translation>
    </message>
    <message>
        <source>恢复后的数据库无法打开：%1</source>
        <translation>The restored database does not open: %1</translation>
    </message>
</context>
<context>
    <name>ChannelBatch</name>
    <message>
        <source>配置文件</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>批次</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
</context>
<context>
    <name>ChannelBatchClass</name>
    <message>
        <source>批次确认</source>
        <translation>Batch Plan</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>ChannelCalibration</name>
    <message>
        <source>采集设备%1和采集设备%2使用同一通道配置“%3”，不能同时校准通道%4！</source>
        <translation>Acquisition devices %1 and %2 use the same channel configuration "%3"; channel %4 cannot be calibrated on both at once!</translation>
    </message>
    <message>
        <source>未检测到校准数据，保存失败！</source>
        <translation>No calibration data found; nothing was saved!</translation>
    </message>
    <message>
        <source>校准记录保存失败，校准数据已保留！</source>
        <translation>The calibration record could not be saved; the measured data are kept!</translation>
    </message>
    <message>
        <source>分批数不匹配，计算失败！</source>
        <translation>The number of batches does not match; calculation failed!</translation>
    </message>
    <message>
        <source>温度点%1的数据“%2”不是有效的数字，计算失败！</source>
        <translation>The value "%2" of temperature point %1 is not a valid number; calculation failed!</translation>
    </message>
    <message>
        <source>通道数不匹配，计算失败！</source>
        <translation>The number of channels does not match; calculation failed!</translation>
    </message>
    <message>
        <source>参数错误，计算失败！</source>
        <translation>Invalid parameters; calculation failed!</translation>
    </message>
    <message>
        <source>更新通道参数失败！</source>
        <translation>Updating the channel parameters failed!</translation>
    </message>
    <message>
        <source>校准数据保存成功！</source>
        <translation>Calibration data saved successfully!</translation>
    </message>
    <message>
        <source>请先开始校准!</source>
        <translation>Please start the calibration first!</translation>
    </message>
    <message>
        <source>当前没有校准数据!</source>
        <translation>There is no calibration data yet!</translation>
    </message>
    <message>
        <source>当前为自动模式，此按钮不可用!</source>
        <translation>This button is not available in automatic mode!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>重采</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>采集设备不能相同!</source>
        <translation>The acquisition devices must be different!</translation>
    </message>
    <message>
        <source>未选择采集设备!</source>
        <translation>No acquisition device selected!</translation>
    </message>
    <message>
        <source>设备型号没有可用的驱动：%1</source>
        <translation>No driver is available for the device model: %1</translation>
    </message>
    <message>
        <source>自动模式下标准探头不允许手动!</source>
        <translation>In automatic mode the standard thermometer cannot be manual!</translation>
    </message>
    <message>
        <source>通道配置信息改变，是否开始新的校准?</source>
        <translation>The devices or channel configurations have changed. Start a new calibration?</translation>
    </message>
    <message>
        <source>采集设备</source>
        <translation>Acquisition device </translation>
    </message>
    <message>
        <source>断开连接。</source>
        <translation> disconnected.</translation>
    </message>
    <message>
        <source>温度标准断开连接。</source>
        <translation>Standard thermometer disconnected.</translation>
    </message>
    <message>
        <source>温场设备断开连接。</source>
        <translation>Temperature source disconnected.</translation>
    </message>
    <message>
        <source>校准状态保存失败！</source>
        <translation>The calibration state could not be saved!</translation>
    </message>
    <message>
        <source>温度点%1的设定值“%2”不是有效的数字！</source>
        <translation>The set point %1 "%2" is not a valid number!</translation>
    </message>
    <message>
        <source>设置的温度点少于保存的数据，是否开始新的校准?</source>
        <translation>There are fewer set points than saved points. Start a new calibration?</translation>
    </message>
    <message>
        <source>无法读取通道配置“%1”，请检查该配置！</source>
        <translation>The channel configuration "%1" cannot be read. Please check it!</translation>
    </message>
    <message>
        <source>当前类型暂不支持校准!</source>
        <translation>This channel type cannot be calibrated!</translation>
    </message>
    <message>
        <source>通道信息异常，设置失败!</source>
        <translation>The channel information is inconsistent; set-up failed!</translation>
    </message>
    <message>
        <source>热电偶校准只需要2个温度点，温度点不匹配会造成校准失败!</source>
        <translation>A thermocouple calibration needs exactly 2 set points; other counts make the calibration fail!</translation>
    </message>
    <message>
        <source>热敏电阻校准需要4-9个温度点，温度点不匹配会造成校准失败!</source>
        <translation>A thermistor calibration needs 4 to 9 set points; other counts make the calibration fail!</translation>
    </message>
    <message>
        <source>铂电阻校准需要5个温度点(2个负温 1个零度 2个正温)，温度点不匹配会造成校准失败!</source>
        <translation>A PRT calibration needs 5 set points (2 below zero, 1 at zero, 2 above zero); other counts make the calibration fail!</translation>
    </message>
    <message>
        <source>最大分批数不能小于0!</source>
        <translation>The channels per batch must be greater than 0!</translation>
    </message>
    <message>
        <source>软件异常，请退出软件重试!</source>
        <translation>Software error. Please restart the program and try again!</translation>
    </message>
    <message>
        <source>温度点</source>
        <translation>Set point </translation>
    </message>
    <message>
        <source>批次</source>
        <translation>Batch </translation>
    </message>
    <message>
        <source>标准：</source>
        <translation> standard: </translation>
    </message>
    <message>
        <source>设备连接中...</source>
        <translation>Connecting the devices...</translation>
    </message>
    <message>
        <source>设备连接失败!</source>
        <translation>The devices could not be connected!</translation>
    </message>
    <message>
        <source>采集设备设置失败!</source>
        <translation>The acquisition devices could not be set up!</translation>
    </message>
    <message>
        <source>数据异常!</source>
        <translation>The saved data are not valid!</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard Thermometer</translation>
    </message>
    <message>
        <source>请输入标准温度：</source>
        <translation>Enter the standard temperature:</translation>
    </message>
    <message>
        <source>采集器连接成功！</source>
        <translation>Acquisition devices connected!</translation>
    </message>
    <message>
        <source>温场设备连接成功！</source>
        <translation>Temperature source connected!</translation>
    </message>
    <message>
        <source>标准器连接成功！</source>
        <translation>Standard thermometer connected!</translation>
    </message>
    <message>
        <source>通道参数设置成功！</source>
        <translation>Channels set up!</translation>
    </message>
    <message>
        <source>: 温场稳定等待中...</source>
        <translation>: waiting for the temperature source to stabilise...</translation>
    </message>
    <message>
        <source>温场已稳定。
</source>
        <translation> temperature source stable.
</translation>
    </message>
    <message>
        <source>: 温场稳定延迟等待中...</source>
        <translation>: settling delay...</translation>
    </message>
    <message>
        <source>标准:</source>
        <translation>Standard: </translation>
    </message>
    <message>
        <source>请更换通道后点击确定按钮！</source>
        <translation>Change the channels, then click OK!</translation>
    </message>
    <message>
        <source>温场设备设置失败!</source>
        <translation>The temperature source could not be set up!</translation>
    </message>
    <message>
        <source>采集器阻值获取失败!</source>
        <translation>The acquisition devices' readings could not be obtained!</translation>
    </message>
    <message>
        <source>获取标准温度失败!</source>
        <translation>The standard temperature could not be read!</translation>
    </message>
    <message>
        <source>校准结束退出!</source>
        <translation>Calibration finished!</translation>
    </message>
    <message>
        <source>请更换液体!</source>
        <translation>Change the liquid!</translation>
    </message>
    <message>
        <source>采集器数据获取失败!</source>
        <translation>The acquisition devices' data could not be obtained!</translation>
    </message>
    <message>
        <source>……（已保存的校准数据过长，其余未显示）</source>
        <translation>... (the saved calibration data is too long; the rest is not shown)</translation>
    </message>
    <message>
        <source>标准:</source>
        <comment>after a batch number</comment>
        <translation> standard: </translation>
    </message>
</context>
<context>
    <name>ChannelCalibrationClass</name>
    <message>
        <source>校准参数</source>
        <translation>Calibration Parameters</translation>
    </message>
    <message>
        <source>校准设备</source>
        <translation>Calibration Devices</translation>
    </message>
    <message>
        <source>校准数据</source>
        <translation>Calibration Data</translation>
    </message>
    <message>
        <source>温度点：</source>
        <translation>Set points:</translation>
    </message>
    <message>
        <source>%1：</source>
        <translation>%1:</translation>
    </message>
    <message>
        <source>换液</source>
        <translation>Liquid</translation>
    </message>
    <message>
        <source>温度点</source>
        <translation>Set point </translation>
    </message>
    <message>
        <source>稳定延迟：</source>
        <translation>Settling delay:</translation>
    </message>
    <message>
        <source>单批最大通道数：</source>
        <translation>Max. channels per batch:</translation>
    </message>
    <message>
        <source>标准型号：</source>
        <translation>Standard:</translation>
    </message>
    <message>
        <source>通信设置</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>采集设备%1：</source>
        <translation>Device %1:</translation>
    </message>
    <message>
        <source>温场型号：</source>
        <translation>Source:</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
</context>
<context>
    <name>ChannelConfig</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>通道配置</source>
        <translation>Channel Configuration</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>通道个数：</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>采集设备型号：</source>
        <translation>Device model:</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open Configuration</translation>
    </message>
    <message>
        <source>新建文件</source>
        <translation>New Configuration</translation>
    </message>
    <message>
        <source>删除文件</source>
        <translation>Delete Configuration</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>通道编号</source>
        <translation>Channel No.</translation>
    </message>
    <message>
        <source>通道标签</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>通道类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>通道功能</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>接线线制</source>
        <translation>Wiring</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>下限警告启用</source>
        <translation>Lower limit on</translation>
    </message>
    <message>
        <source>下限警告</source>
        <translation>Lower limit</translation>
    </message>
    <message>
        <source>上限警告启用</source>
        <translation>Upper limit on</translation>
    </message>
    <message>
        <source>上限警告</source>
        <translation>Upper limit</translation>
    </message>
    <message>
        <source>请先选择需要删除的文件!</source>
        <translation>Please choose the configuration to delete first!</translation>
    </message>
    <message>
        <source>数据库连接失败!</source>
        <translation>Database connection failed!</translation>
    </message>
    <message>
        <source>编号%1：%2 %3</source>
        <translation>No. %1: %2 %3</translation>
    </message>
    <message>
        <source>以下采集设备正在使用该配置文件，不能删除：</source>
        <translation>The configuration cannot be deleted; these acquisition devices use it:</translation>
    </message>
    <message>
        <source>是否删除</source>
        <translation>Delete </translation>
    </message>
    <message>
        <source>删除文件失败!</source>
        <translation>Deleting the configuration failed!</translation>
    </message>
    <message>
        <source>请先选择需要导出的文件!</source>
        <translation>Please choose the configuration to export first!</translation>
    </message>
    <message>
        <source>导出文件失败：读取配置文件%1失败!</source>
        <translation>Export failed: the configuration %1 could not be read!</translation>
    </message>
    <message>
        <source>导出文件失败：无法写入文件 %1</source>
        <translation>Export failed: cannot write the file %1</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Export Configuration</translation>
    </message>
</context>
<context>
    <name>ChannelConfigAdd</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>采集设备型号：</source>
        <translation>Device model:</translation>
    </message>
    <message>
        <source>通道个数：</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>参数导入</source>
        <translation>Import Values</translation>
    </message>
    <message>
        <source>新建文件</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>选中</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>通道编号</source>
        <translation>Channel No.</translation>
    </message>
    <message>
        <source>通道标签</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>通道类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>通道功能</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>接线线制</source>
        <translation>Wiring</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>下限警告启用</source>
        <translation>Lower limit on</translation>
    </message>
    <message>
        <source>下限警告</source>
        <translation>Lower limit</translation>
    </message>
    <message>
        <source>上限警告启用</source>
        <translation>Upper limit on</translation>
    </message>
    <message>
        <source>上限警告</source>
        <translation>Upper limit</translation>
    </message>
    <message>
        <source>导入文件失败：无法读取文件 %1</source>
        <translation>Import failed: cannot read the file %1</translation>
    </message>
    <message>
        <source>导入文件失败：文件中没有通道参数。</source>
        <translation>Import failed: the file holds no channel values.</translation>
    </message>
    <message>
        <source>第%1行 %2：“%3”</source>
        <translation>Row %1 %2: "%3"</translation>
    </message>
    <message>
        <source>……共%1项</source>
        <translation>... %1 in all</translation>
    </message>
    <message>
        <source>以下参数不是有效的数字，未导入：</source>
        <translation>These values are not valid numbers and were not imported:</translation>
    </message>
    <message>
        <source>第%1行“%2”的值“%3”不是有效的数字！</source>
        <translation>Row %1 "%2": the value "%3" is not a valid number!</translation>
    </message>
    <message>
        <source>通道编号不能重复！</source>
        <translation>Channel numbers must not repeat!</translation>
    </message>
    <message>
        <source>通道编号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>添加数据失败！</source>
        <translation>Adding the data failed!</translation>
    </message>
    <message>
        <source>添加成功！</source>
        <translation>Added successfully!</translation>
    </message>
    <message>
        <source>添加配置文件</source>
        <translation>New Configuration</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Import Configuration</translation>
    </message>
</context>
<context>
    <name>ChannelConfigBatch</name>
    <message>
        <source>批量设置</source>
        <translation>Batch Settings</translation>
    </message>
    <message>
        <source>通道类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>通道功能：</source>
        <translation>Function:</translation>
    </message>
    <message>
        <source>接线线制：</source>
        <translation>Wiring:</translation>
    </message>
    <message>
        <source>单位：</source>
        <translation>Unit:</translation>
    </message>
    <message>
        <source>下限警告启用</source>
        <translation>Lower limit on</translation>
    </message>
    <message>
        <source>上限警告启用</source>
        <translation>Upper limit on</translation>
    </message>
    <message>
        <source>下限警告：</source>
        <translation>Lower limit:</translation>
    </message>
    <message>
        <source>上限警告：</source>
        <translation>Upper limit:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Mx+B(M)：</source>
        <translation>Mx+B(M):</translation>
    </message>
    <message>
        <source>Mx+B(B)：</source>
        <translation>Mx+B(B):</translation>
    </message>
    <message>
        <source>A/B0：</source>
        <translation>A/B0:</translation>
    </message>
    <message>
        <source>B/B1：</source>
        <translation>B/B1:</translation>
    </message>
    <message>
        <source>C/B2：</source>
        <translation>C/B2:</translation>
    </message>
    <message>
        <source>D/B3：</source>
        <translation>D/B3:</translation>
    </message>
    <message>
        <source>R0/C4：</source>
        <translation>R0/C4:</translation>
    </message>
    <message>
        <source>A4/C5：</source>
        <translation>A4/C5:</translation>
    </message>
    <message>
        <source>B4/C6：</source>
        <translation>B4/C6:</translation>
    </message>
</context>
<context>
    <name>ChannelConfigNew</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>新建配置文件</source>
        <translation>New Configuration</translation>
    </message>
    <message>
        <source>基础信息</source>
        <translation>Basic Information</translation>
    </message>
    <message>
        <source>文件名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>采集设备型号：</source>
        <translation>Device model:</translation>
    </message>
    <message>
        <source>通道个数：</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>补偿设置</source>
        <translation>Compensation</translation>
    </message>
    <message>
        <source>补偿方式：</source>
        <translation>Compensation:</translation>
    </message>
    <message>
        <source>冷端温度：</source>
        <translation>Cold junction:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>空</source>
        <translation>None</translation>
    </message>
    <message>
        <source>请先输入文件名称!</source>
        <translation>Please enter a name first!</translation>
    </message>
    <message>
        <source>文件名称不许使用逗号!</source>
        <translation>The name must not contain a comma!</translation>
    </message>
    <message>
        <source>数据库连接失败!</source>
        <translation>Database connection failed!</translation>
    </message>
    <message>
        <source>通道名称已存在!</source>
        <translation>A configuration of this name exists already!</translation>
    </message>
    <message>
        <source>通道数不能为0!</source>
        <translation>The number of channels must not be 0!</translation>
    </message>
    <message>
        <source>该采集设备型号暂不支持!</source>
        <translation>This acquisition device model is not supported yet!</translation>
    </message>
    <message>
        <source>超过最大通道数!</source>
        <translation>More than the maximum number of channels!</translation>
    </message>
    <message>
        <source>冷端温度不是有效的数字!</source>
        <translation>The cold-junction temperature is not a valid number!</translation>
    </message>
</context>
<context>
    <name>ChannelConfigOpen</name>
    <message>
        <source>打开配置文件</source>
        <translation>Open Configuration</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>ChannelRecord</name>
    <message>
        <source>通道%1：增益不能为0！</source>
        <translation>Channel %1: the gain must not be 0!</translation>
    </message>
</context>
<context>
    <name>ChannelScan</name>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>设备名：</source>
        <translation>Device name:</translation>
    </message>
    <message>
        <source>空：</source>
        <translation>Unused:</translation>
    </message>
    <message>
        <source>串口号：</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>蓝牙扫描中，请稍等...</source>
        <translation>Scanning for Bluetooth devices, please wait...</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>当前模式无需测试！</source>
        <translation>Nothing to test in this mode!</translation>
    </message>
    <message>
        <source>测试成功！</source>
        <translation>Test passed!</translation>
    </message>
    <message>
        <source>获取序列号失败！</source>
        <translation>Failed to read the serial number!</translation>
    </message>
    <message>
        <source>设备连接失败！</source>
        <translation>Failed to connect the device!</translation>
    </message>
    <message>
        <source>设备测试中，请稍候！</source>
        <translation>The device test is running, please wait!</translation>
    </message>
</context>
<context>
    <name>ChannelScanClass</name>
    <message>
        <source>通讯</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>操作区</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>通讯方式：</source>
        <translation>Connection:</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ChannelSet</name>
    <message>
        <source>选中</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>配置文件</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>功能</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Clear All</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>请先选择需要校准的通道！</source>
        <translation>Please select the channels to calibrate first!</translation>
    </message>
</context>
<context>
    <name>ChannelSetClass</name>
    <message>
        <source>通道设置</source>
        <translation>Channel Selection</translation>
    </message>
    <message>
        <source>通道类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>ChannelTableDialog</name>
    <message>
        <source>通道配置</source>
        <translation>Channel Configuration</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>批量设置</source>
        <translation>Batch Settings</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Clear All</translation>
    </message>
    <message>
        <source>请先选择通道！</source>
        <translation>Please select channels first!</translation>
    </message>
    <message>
        <source>第%1行“%2”不能包含逗号！</source>
        <translation>Row %1 "%2" must not contain a comma!</translation>
    </message>
</context>
<context>
    <name>ChartView</name>
    <message>
        <source>单位 (</source>
        <translation>Unit (</translation>
    </message>
    <message>
        <source>数据采集</source>
        <translation>Data Acquisition</translation>
    </message>
    <message>
        <source>采集时间</source>
        <translation>Acquisition time</translation>
    </message>
    <message>
        <source>Min：</source>
        <translation>Min: </translation>
    </message>
    <message>
        <source>Max：</source>
        <translation>Max: </translation>
    </message>
    <message>
        <source>Avg：</source>
        <translation>Mean: </translation>
    </message>
    <message>
        <source>Time：</source>
        <translation>Time: </translation>
    </message>
    <message>
        <source>Data：</source>
        <translation>Value: </translation>
    </message>
</context>
<context>
    <name>Collection</name>
    <message>
        <source>当前设备不支持设备设置。</source>
        <translation>This device does not support device settings.</translation>
    </message>
</context>
<context>
    <name>Collection1586A</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:量程错误！</source>
        <translation>: wrong range!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>被占用！</source>
        <translation> is occupied!</translation>
    </message>
    <message>
        <source>不能被设置为:</source>
        <translation> cannot be set to: </translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>通道单位不许超过2个！</source>
        <translation>No more than 2 channel units are allowed!</translation>
    </message>
    <message>
        <source>不能同时设置两个温度单位！</source>
        <translation>Two temperature units cannot be set at the same time!</translation>
    </message>
    <message>
        <source>通道%1：%2无法测量电阻，不能校准！</source>
        <translation>Channel %1: a %2 input cannot measure a resistance; the channel cannot be calibrated!</translation>
    </message>
</context>
<context>
    <name>Collection159XA</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>单位不许超过2个！</source>
        <translation>No more than 2 units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionEmpty</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>单位不许超过2个！</source>
        <translation>No more than 2 units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionK60</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:通道号错误！</source>
        <translation>: wrong channel number!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>通道类型不许超过1个！</source>
        <translation>Only one channel type is allowed!</translation>
    </message>
    <message>
        <source>通道功能不许超过1个！</source>
        <translation>Only one channel function is allowed!</translation>
    </message>
    <message>
        <source>接线方式不许超过1个！</source>
        <translation>Only one wiring is allowed!</translation>
    </message>
    <message>
        <source>通道单位不许超过2个！</source>
        <translation>No more than 2 channel units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionK60_32_V1</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:通道号错误！</source>
        <translation>: wrong channel number!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>通道类型不许超过1个！</source>
        <translation>Only one channel type is allowed!</translation>
    </message>
    <message>
        <source>通道功能不许超过1个！</source>
        <translation>Only one channel function is allowed!</translation>
    </message>
    <message>
        <source>接线方式不许超过1个！</source>
        <translation>Only one wiring is allowed!</translation>
    </message>
    <message>
        <source>通道单位不许超过2个！</source>
        <translation>No more than 2 channel units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionK60_36_V1</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:通道号错误！</source>
        <translation>: wrong channel number!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>通道类型不许超过1个！</source>
        <translation>Only one channel type is allowed!</translation>
    </message>
    <message>
        <source>通道单位不许超过2个！</source>
        <translation>No more than 2 channel units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionK60_RTD</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:通道号错误！</source>
        <translation>: wrong channel number!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>通道类型不许超过1个！</source>
        <translation>Only one channel type is allowed!</translation>
    </message>
    <message>
        <source>通道单位不许超过2个！</source>
        <translation>No more than 2 channel units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionK60_TC</name>
    <message>
        <source>:通道号错误！</source>
        <translation>: wrong channel number!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>通道类型不许超过1个！</source>
        <translation>Only one channel type is allowed!</translation>
    </message>
    <message>
        <source>通道功能不许超过1个！</source>
        <translation>Only one channel function is allowed!</translation>
    </message>
    <message>
        <source>接线方式不许超过1个！</source>
        <translation>Only one wiring is allowed!</translation>
    </message>
    <message>
        <source>通道单位不许超过2个！</source>
        <translation>No more than 2 channel units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionK70</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:通道号错误！</source>
        <translation>: wrong channel number!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>通道类型不许超过1个！</source>
        <translation>Only one channel type is allowed!</translation>
    </message>
    <message>
        <source>通道单位不许超过2个！</source>
        <translation>No more than 2 channel units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionK90</name>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
</context>
<context>
    <name>CollectionM310</name>
    <message>
        <source>设置成功,请断开连接重连。</source>
        <translation>Settings written. Please disconnect and connect again.</translation>
    </message>
    <message>
        <source>设置失败。</source>
        <translation>Setting failed.</translation>
    </message>
    <message>
        <source>设置成功，请断开从新连接。</source>
        <translation>Settings written. Please disconnect and connect again.</translation>
    </message>
    <message>
        <source>设置失败，请检查设备连接。</source>
        <translation>Setting failed; please check the device connection.</translation>
    </message>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>:热电偶类型须与其他通道相同！</source>
        <translation>: the thermocouple type must be the same as on the other channels!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>单位不许超过2个！</source>
        <translation>No more than 2 units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionM310_1</name>
    <message>
        <source>设置失败，请检查设备连接。</source>
        <translation>Setting failed; please check the device connection.</translation>
    </message>
    <message>
        <source>设置成功，重启后生效。</source>
        <translation>Settings saved; they take effect after a restart.</translation>
    </message>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>四线制下通道编号超限！</source>
        <translation>Channel number out of range for 4-wire wiring!</translation>
    </message>
    <message>
        <source>通道类型不许超过1个！</source>
        <translation>Only one channel type is allowed!</translation>
    </message>
    <message>
        <source>通道功能不许超过1个！</source>
        <translation>Only one channel function is allowed!</translation>
    </message>
    <message>
        <source>接线方式不许超过1个！</source>
        <translation>Only one wiring is allowed!</translation>
    </message>
    <message>
        <source>通道单位不许超过1个！</source>
        <translation>Only one channel unit is allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionM320</name>
    <message>
        <source>设置成功，重启后生效。</source>
        <translation>Settings saved; they take effect after a restart.</translation>
    </message>
    <message>
        <source>设置失败，请检查设备连接。</source>
        <translation>Setting failed; please check the device connection.</translation>
    </message>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>已被占用！</source>
        <translation> is already occupied!</translation>
    </message>
    <message>
        <source>不能被设置为:</source>
        <translation> cannot be set to: </translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>通道单位不许超过2个！</source>
        <translation>No more than 2 channel units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionM420</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
</context>
<context>
    <name>CollectionM450</name>
    <message>
        <source>设置成功,请断开连接重连。</source>
        <translation>Settings written. Please disconnect and connect again.</translation>
    </message>
    <message>
        <source>设置失败。</source>
        <translation>Setting failed.</translation>
    </message>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>单位不许超过2个！</source>
        <translation>No more than 2 units are allowed!</translation>
    </message>
</context>
<context>
    <name>CollectionM580</name>
    <message>
        <source>通道未设置！</source>
        <translation>No channels configured!</translation>
    </message>
    <message>
        <source>:通道号错误！</source>
        <translation>: wrong channel number!</translation>
    </message>
    <message>
        <source>:类型错误！</source>
        <translation>: wrong type!</translation>
    </message>
    <message>
        <source>:功能错误！</source>
        <translation>: wrong function!</translation>
    </message>
    <message>
        <source>:接线线制错误！</source>
        <translation>: wrong wiring!</translation>
    </message>
    <message>
        <source>:单位错误！</source>
        <translation>: wrong unit!</translation>
    </message>
    <message>
        <source>通道号需要递增！</source>
        <translation>Channel numbers must increase!</translation>
    </message>
    <message>
        <source>通道单位不许超过2个！</source>
        <translation>No more than 2 channel units are allowed!</translation>
    </message>
</context>
<context>
    <name>CriteriaNorvaleY56</name>
    <message>
        <source>多台蓝牙设备使用同一名称“%1”，请只打开其中一台！</source>
        <translation>Several Bluetooth devices advertise the name "%1"; switch all but one of them off!</translation>
    </message>
</context>
<context>
    <name>Database</name>
    <message>
        <source>不是本系统的数据库文件（缺少数据表%1）。</source>
        <translation>The file is not a database of this program (tables missing: %1).</translation>
    </message>
    <message>
        <source>数据库文件含有触发器%1，本系统的数据库没有触发器。</source>
        <translation>The database file holds the trigger %1; databases of this program have no triggers.</translation>
    </message>
    <message>
        <source>数据库文件含有视图%1，本系统的数据库没有视图。</source>
        <translation>The database file holds the view %1; databases of this program have no views.</translation>
    </message>
    <message>
        <source>数据表%1的定义与本系统的不同。</source>
        <translation>The table %1 is not defined as in this program.</translation>
    </message>
    <message>
        <source>数据库文件含有本系统没有的索引%1。</source>
        <translation>The database file holds the index %1, which this program does not have.</translation>
    </message>
    <message>
        <source>不是本系统的数据库文件（%1）。</source>
        <translation>The file is not a database of this program (%1).</translation>
    </message>
    <message>
        <source>文件不存在。</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>文件不可读。</source>
        <translation>The file cannot be read.</translation>
    </message>
    <message>
        <source>数据库文件已损坏（%1）。</source>
        <translation>The database file is damaged (%1).</translation>
    </message>
</context>
<context>
    <name>DeviceInfoCollection</name>
    <message>
        <source>设置成功，重启后生效。</source>
        <translation>Settings saved; they take effect after a restart.</translation>
    </message>
    <message>
        <source>设置失败，请检查设备连接。</source>
        <translation>Setting failed; please check the device connection.</translation>
    </message>
</context>
<context>
    <name>KWD4100</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>打开数据库失败！</source>
        <translation>Failed to open the database!</translation>
    </message>
    <message>
        <source>Quorvex</source>
        <translation>Quorvex</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>System Settings</translation>
    </message>
    <message>
        <source>设备管理</source>
        <translation>Device Management</translation>
    </message>
    <message>
        <source>数据采集</source>
        <translation>Data Acquisition</translation>
    </message>
    <message>
        <source>报告管理</source>
        <translation>Report Management</translation>
    </message>
    <message>
        <source>通知管理</source>
        <translation>Notification Management</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>采集设备</source>
        <translation>Acquisition Devices</translation>
    </message>
    <message>
        <source>通道校准</source>
        <translation>Channel Calibration</translation>
    </message>
    <message>
        <source>采集报告</source>
        <translation>Acquisition Reports</translation>
    </message>
    <message>
        <source>查看通知</source>
        <translation>View Notifications</translation>
    </message>
    <message>
        <source>下载通知</source>
        <translation>Download Notifications</translation>
    </message>
    <message>
        <source>删除通知</source>
        <translation>Delete Notifications</translation>
    </message>
    <message>
        <source>帮助文档</source>
        <translation>Help Document</translation>
    </message>
    <message>
        <source>联系我们</source>
        <translation>Contact Us</translation>
    </message>
    <message>
        <source>关于软件</source>
        <translation>About</translation>
    </message>
    <message>
        <source>版权所有 © daqstation  版本号 </source>
        <translation>Copyright © daqstation  Version </translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Exit Program</translation>
    </message>
    <message>
        <source>确认退出程序</source>
        <translation>Exit the program?</translation>
    </message>
    <message>
        <source>正在校准中！</source>
        <translation>Calibration in progress!</translation>
    </message>
    <message>
        <source>请先选择需要删除的通知!</source>
        <translation>Please select the notifications to delete first!</translation>
    </message>
    <message>
        <source>请先选择需要下载的通知!</source>
        <translation>Please select the notifications to download first!</translation>
    </message>
    <message>
        <source>请先选择需要设置的通知!</source>
        <translation>Please select the notifications to set up first!</translation>
    </message>
    <message>
        <source>设备测试中，请稍候！</source>
        <translation>The device test is running, please wait!</translation>
    </message>
    <message>
        <source>数据导出中，请稍等...</source>
        <translation>Exporting data, please wait...</translation>
    </message>
    <message>
        <source>找不到帮助文档“%1”。</source>
        <translation>The help file "%1" was not found.</translation>
    </message>
    <message>
        <source>没有可以打开帮助文档“%1”的程序。</source>
        <translation>No program is installed that can open the help file "%1".</translation>
    </message>
    <message>
        <source>Quorvex Temp</source>
        <translation>Quorvex Temp</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>通道参数</source>
        <translation>Channel Configuration</translation>
    </message>
    <message>
        <source>高级设置</source>
        <translation>Notification Settings</translation>
    </message>
    <message>
        <source>查看警告信息</source>
        <translation>View Notifications</translation>
    </message>
    <message>
        <source>验证报告</source>
        <translation>Acquisition Reports</translation>
    </message>
</context>
<context>
    <name>Lite::AcquisitionDevice</name>
    <message>
        <source>未设置通道信息！</source>
        <translation>No channel settings for this device!</translation>
    </message>
    <message>
        <source>获取通道信息失败！</source>
        <translation>Failed to get the channel settings!</translation>
    </message>
    <message>
        <source>参数设置中，请稍等...</source>
        <translation>Applying settings, please wait...</translation>
    </message>
    <message>
        <source>请先输入序列号！</source>
        <translation>Please enter the serial number first!</translation>
    </message>
    <message>
        <source>数据保存失败！</source>
        <translation>Failed to save the data!</translation>
    </message>
</context>
<context>
    <name>Lite::ChannelConfigAdd</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>选中</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>通道编号</source>
        <translation>Channel No.</translation>
    </message>
    <message>
        <source>通道标签</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>通道类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>通道功能</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>接线线制</source>
        <translation>Wiring</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>通道个数：</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Coefficients</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>添加数据失败！</source>
        <translation>Adding the data failed!</translation>
    </message>
    <message>
        <source>通道设置</source>
        <translation>Channel Settings</translation>
    </message>
    <message>
        <source>添加配置文件</source>
        <translation>Channel Settings</translation>
    </message>
</context>
<context>
    <name>Lite::ChannelConfigBatch</name>
    <message>
        <source>批量设置</source>
        <translation>Batch Settings</translation>
    </message>
    <message>
        <source>通道类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>通道功能：</source>
        <translation>Function:</translation>
    </message>
    <message>
        <source>接线线制：</source>
        <translation>Wiring:</translation>
    </message>
    <message>
        <source>单位：</source>
        <translation>Unit:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Lite::ChannelConfigSet</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>通道编号</source>
        <translation>Channel No.</translation>
    </message>
    <message>
        <source>通道类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>通道功能</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Coefficients</translation>
    </message>
    <message>
        <source>通道参数设置</source>
        <translation>Channel Coefficients</translation>
    </message>
    <message>
        <source>获取参数</source>
        <translation>Read from Instrument</translation>
    </message>
    <message>
        <source>设置参数</source>
        <translation>Write to Instrument</translation>
    </message>
    <message>
        <source>获取参数中...</source>
        <translation>Reading the coefficients...</translation>
    </message>
    <message>
        <source>设备连接失败！</source>
        <translation>Failed to connect the device!</translation>
    </message>
    <message>
        <source>获取参数失败！</source>
        <translation>Reading the coefficients failed!</translation>
    </message>
    <message>
        <source>（通道%1）</source>
        <translation> (channel %1)</translation>
    </message>
    <message>
        <source>获取参数成功！</source>
        <translation>The coefficients were read.</translation>
    </message>
    <message>
        <source>第%1行“%2”没有数值（未能从仪器读取），请填写后再设置！</source>
        <translation>Row %1 "%2" has no value (the instrument did not deliver it). Please fill it in before writing!</translation>
    </message>
    <message>
        <source>第%1行“%2”的值“%3”不是有效的数字！</source>
        <translation>Row %1 "%2": the value "%3" is not a valid number!</translation>
    </message>
    <message>
        <source>尚未从仪器获取参数，表中是打开时的默认值（0）。
设置将用这些值覆盖仪器中的系数，确定要设置吗？</source>
        <translation>The coefficients have not been read from the instrument; the table holds the defaults it opened with (0).
Writing replaces the instrument's coefficients with these values. Write them anyway?</translation>
    </message>
    <message>
        <source>设置参数失败！</source>
        <translation>Writing the coefficients failed!</translation>
    </message>
    <message>
        <source>设置成功！</source>
        <translation>The coefficients were written.</translation>
    </message>
</context>
<context>
    <name>MailAccount</name>
    <message>
        <source>授权码文件%1可被他人读取，请限制为仅所有者可读。</source>
        <translation>The authorization code file %1 can be read by others; make it readable by its owner only.</translation>
    </message>
    <message>
        <source>无法写入授权码文件%1。</source>
        <translation>The authorization code file %1 cannot be written.</translation>
    </message>
</context>
<context>
    <name>Message</name>
    <message>
        <source>联系我们</source>
        <translation>Contact Us</translation>
    </message>
    <message>
        <source>诺瓦勒测控技术有限公司</source>
        <translation>Norvale Measurement &amp; Control Co., Ltd.</translation>
    </message>
    <message>
        <source>客服电话：400-000-0000</source>
        <translation>Phone: 400-000-0000</translation>
    </message>
    <message>
        <source>客服QQ：10000000</source>
        <translation>QQ: 10000000</translation>
    </message>
    <message>
        <source>地址：测控科技园 1 号楼</source>
        <translation>Address: Building 1, M&amp;C Science Park</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ParametersChannel</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>通道配置</source>
        <translation>Channel Assignment</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>项目%1:未选择通道！</source>
        <translation>Project %1: no channel selected!</translation>
    </message>
    <message>
        <source>项目%1:通道单位最多为两类！</source>
        <translation>Project %1: at most two channel units are allowed!</translation>
    </message>
</context>
<context>
    <name>ParametersChart</name>
    <message>
        <source>实时数据</source>
        <translation>Live Data</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend Chart</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>刷新中</source>
        <translation>Refreshing</translation>
    </message>
    <message>
        <source>采集时间</source>
        <translation>Acquisition time</translation>
    </message>
    <message>
        <source>全不选</source>
        <translation>Clear All</translation>
    </message>
    <message>
        <source>X轴刷新</source>
        <translation>X-Axis Refresh</translation>
    </message>
    <message>
        <source>Y轴刷新</source>
        <translation>Y-Axis Refresh</translation>
    </message>
    <message>
        <source>停止刷新</source>
        <translation>Refresh Stopped</translation>
    </message>
    <message>
        <source>下限报警</source>
        <translation>Lower limit alarm</translation>
    </message>
    <message>
        <source>低于下限:</source>
        <translation> below lower limit: </translation>
    </message>
    <message>
        <source>上限报警</source>
        <translation>Upper limit alarm</translation>
    </message>
    <message>
        <source>高于上限:</source>
        <translation> above upper limit: </translation>
    </message>
    <message>
        <source>采集器报警</source>
        <translation>Acquisition device alarm</translation>
    </message>
</context>
<context>
    <name>ParametersImport</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>数据导入</source>
        <translation>Data Import</translation>
    </message>
    <message>
        <source>文件名：</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>扫描间隔小于1毫秒，无法导入数据！</source>
        <translation>The scan interval is shorter than 1 ms; the data cannot be imported!</translation>
    </message>
    <message>
        <source>设备型号没有可用的驱动：</source>
        <translation>No driver is available for the device model: </translation>
    </message>
    <message>
        <source>数据保存成功！</source>
        <translation>Data saved!</translation>
    </message>
    <message>
        <source>未检测到通道！</source>
        <translation>No channels found!</translation>
    </message>
    <message>
        <source>采集数据不匹配，未能保存数据！</source>
        <translation>The recorded data do not match; nothing was saved!</translation>
    </message>
    <message>
        <source>采集数据保存失败！</source>
        <translation>Failed to save the recorded data!</translation>
    </message>
    <message>
        <source>数据保存失败！</source>
        <translation>Failed to save the data!</translation>
    </message>
    <message>
        <source>打开数据库失败！</source>
        <translation>Failed to open the database!</translation>
    </message>
    <message>
        <source>数据导入中...%1%</source>
        <translation>Importing data... %1%</translation>
    </message>
    <message>
        <source>文件“%1”中有一行过长，不是记录文件，未导入任何数据。</source>
        <translation>A line in the file "%1" is too long: it is not a record file. Nothing was imported.</translation>
    </message>
    <message>
        <source>“%1”不是普通文件（可能是管道、设备或文件夹），不是记录文件，未导入任何数据。</source>
        <translation>"%1" is not a regular file (it may be a pipe, a device or a folder): it is not a record file. Nothing was imported.</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose a Record File</translation>
    </message>
</context>
<context>
    <name>ParametersMode</name>
    <message>
        <source>开始采集时间大于结束采集时间！</source>
        <translation>The start time must be earlier than the end time!</translation>
    </message>
    <message>
        <source>未选择采集设备！</source>
        <translation>No acquisition device selected!</translation>
    </message>
    <message>
        <source>采集设备不能相同！</source>
        <translation>The acquisition devices must be different!</translation>
    </message>
    <message>
        <source>项目信息未设置！</source>
        <translation>Project name not set!</translation>
    </message>
    <message>
        <source>项目名称相同！</source>
        <translation>Project names must be different!</translation>
    </message>
    <message>
        <source>数据库连接失败！</source>
        <translation>Database connection failed!</translation>
    </message>
    <message>
        <source>项目名称已存在！</source>
        <translation>The project name already exists!</translation>
    </message>
    <message>
        <source>采集器%1（%2）的通道配置“%3”不存在！</source>
        <translation>The channel configuration "%3" of device %1 (%2) does not exist!</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>采集参数</source>
        <translation>Acquisition Parameters</translation>
    </message>
    <message>
        <source>采集方式：</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>项目个数：</source>
        <translation>Projects:</translation>
    </message>
    <message>
        <source>采集器个数：</source>
        <translation>Devices:</translation>
    </message>
    <message>
        <source>项目信息1：</source>
        <translation>Project 1:</translation>
    </message>
    <message>
        <source>项目信息2：</source>
        <translation>Project 2:</translation>
    </message>
    <message>
        <source>项目信息3：</source>
        <translation>Project 3:</translation>
    </message>
    <message>
        <source>项目名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>采集器1：</source>
        <translation>Device 1:</translation>
    </message>
    <message>
        <source>采集器2：</source>
        <translation>Device 2:</translation>
    </message>
    <message>
        <source>采集器3：</source>
        <translation>Device 3:</translation>
    </message>
    <message>
        <source>采集开始时间：</source>
        <translation>Start time:</translation>
    </message>
    <message>
        <source>采集结束时间：</source>
        <translation>End time:</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>采集设备参数将以第一台设备为准！</source>
        <translation>The acquisition settings of the first device apply to all devices!</translation>
    </message>
</context>
<context>
    <name>ParametersOnLine</name>
    <message>
        <source>采集设备信息设置中...</source>
        <translation>Setting up the acquisition devices...</translation>
    </message>
    <message>
        <source>开始等待中...</source>
        <translation>Waiting for the start...</translation>
    </message>
    <message>
        <source> 采集中...</source>
        <translation> acquiring...</translation>
    </message>
    <message>
        <source>采集结束。</source>
        <translation>Acquisition finished.</translation>
    </message>
    <message>
        <source>写通道数据失败!</source>
        <translation>Failed to trigger the channel reading!</translation>
    </message>
    <message>
        <source>获取通道数据失败!</source>
        <translation>Failed to read the channel data!</translation>
    </message>
    <message>
        <source>数据获取失败。</source>
        <translation>Data acquisition failed.</translation>
    </message>
    <message>
        <source>设备重新连接。</source>
        <translation>Reconnecting the devices.</translation>
    </message>
    <message>
        <source>设备连接成功。</source>
        <translation>Devices connected.</translation>
    </message>
    <message>
        <source>进入手动重连模式！</source>
        <translation>Entering manual reconnection mode!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>通讯异常，请设备关机重试！</source>
        <translation>Communication fault: please switch the devices off and on, then continue!</translation>
    </message>
    <message>
        <source>手动重连成功！</source>
        <translation>Manual reconnection succeeded!</translation>
    </message>
    <message>
        <source>数据采集</source>
        <translation>Data Acquisition</translation>
    </message>
    <message>
        <source>消息：</source>
        <translation>Message:</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>没有选择采集设备！</source>
        <translation>No acquisition device is selected!</translation>
    </message>
    <message>
        <source>没有分配了通道的项目！</source>
        <translation>No project has channels assigned!</translation>
    </message>
    <message>
        <source>第一台设备的扫描间隔无效（至少1毫秒）！</source>
        <translation>The scan interval of the first device is not valid (at least 1 ms)!</translation>
    </message>
    <message>
        <source>设备型号没有可用的驱动：</source>
        <translation>No driver is available for the device model: </translation>
    </message>
    <message>
        <source>参数设置中，请稍等...</source>
        <translation>Applying settings, please wait...</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Project </translation>
    </message>
    <message>
        <source>结果</source>
        <translation> results</translation>
    </message>
    <message>
        <source>统计</source>
        <translation> statistics</translation>
    </message>
    <message>
        <source>设备设置成功！</source>
        <translation>Devices set up successfully!</translation>
    </message>
    <message>
        <source>设备连接失败,请退出重试！</source>
        <translation>Device connection failed, please close and try again!</translation>
    </message>
    <message>
        <source>通道设置失败,请退出重试!</source>
        <translation>Channel setup failed, please close and try again!</translation>
    </message>
    <message>
        <source>手动停止采集！</source>
        <translation>Acquisition stopped by hand!</translation>
    </message>
    <message>
        <source>项目保存失败,请退出重试！</source>
        <translation>The projects could not be saved, please close and try again!</translation>
    </message>
    <message>
        <source>打开数据库失败！</source>
        <translation>Failed to open the database!</translation>
    </message>
    <message>
        <source>通讯异常</source>
        <translation>Communication fault</translation>
    </message>
    <message>
        <source>样本未能保存：</source>
        <translation>Sample not saved: </translation>
    </message>
    <message>
        <source>存储异常</source>
        <translation>Storage fault</translation>
    </message>
    <message>
        <source>是否停止数据采集？</source>
        <translation>Stop the data acquisition?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提前终止采集。</source>
        <translation>Acquisition ended early.</translation>
    </message>
    <message>
        <source>是否终止项目？</source>
        <translation>End the project?</translation>
    </message>
    <message>
        <source>终止</source>
        <translation>End</translation>
    </message>
    <message>
        <source>正在采集中，请先结束！</source>
        <translation>Acquisition is running, please finish it first!</translation>
    </message>
    <message>
        <source>数据获取失败，重试中...（%1）</source>
        <translation>Reading failed, trying again... (%1)</translation>
    </message>
    <message>
        <source>设备重新连接中...（%1）</source>
        <translation>Reconnecting the device... (%1)</translation>
    </message>
    <message>
        <source>等待手动重连...（%1）</source>
        <translation>Waiting for a manual reconnection... (%1)</translation>
    </message>
    <message>
        <source>设备%1的通道配置有误，未发送：</source>
        <translation>The channel configuration of device %1 is not valid and was not sent:</translation>
    </message>
</context>
<context>
    <name>ParametersStatistics</name>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>最大值通道</source>
        <translation>Max channel</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最小值通道</source>
        <translation>Min channel</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>最大-最小</source>
        <translation>Max - Min</translation>
    </message>
    <message>
        <source>最大-平均</source>
        <translation>Max - Mean</translation>
    </message>
    <message>
        <source>平均-最小</source>
        <translation>Mean - Min</translation>
    </message>
    <message>
        <source>采集时间</source>
        <translation>Acquisition time</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std. deviation</translation>
    </message>
</context>
<context>
    <name>ParametersTemp</name>
    <message>
        <source>通道确认</source>
        <translation>Channel Check</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>空</source>
        <translation>None</translation>
    </message>
    <message>
        <source>油槽</source>
        <translation>Liquid bath</translation>
    </message>
    <message>
        <source>油槽-R</source>
        <translation>Liquid bath-R</translation>
    </message>
    <message>
        <source>干式炉</source>
        <translation>Dry well</translation>
    </message>
    <message>
        <source>干式炉-R</source>
        <translation>Dry well-R</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>无效</source>
        <translation>Invalid</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>蓝牙</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>快速</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>中速</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>慢速</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>热电偶</source>
        <translation>Thermocouple</translation>
    </message>
    <message>
        <source>热敏电阻</source>
        <translation>Thermistor</translation>
    </message>
    <message>
        <source>铂电阻</source>
        <translation>PRT</translation>
    </message>
    <message>
        <source>直流电压</source>
        <translation>DC voltage</translation>
    </message>
    <message>
        <source>交流电压</source>
        <translation>AC voltage</translation>
    </message>
    <message>
        <source>电阻</source>
        <translation>Resistance</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>直流电流</source>
        <translation>DC current</translation>
    </message>
    <message>
        <source>交流电流</source>
        <translation>AC current</translation>
    </message>
    <message>
        <source>内部补偿</source>
        <translation>Internal CJC</translation>
    </message>
    <message>
        <source>外部补偿</source>
        <translation>External CJC</translation>
    </message>
    <message>
        <source>固定冷端</source>
        <translation>Fixed CJC</translation>
    </message>
    <message>
        <source>二线制</source>
        <translation>2-wire</translation>
    </message>
    <message>
        <source>三线制</source>
        <translation>3-wire</translation>
    </message>
    <message>
        <source>四线制</source>
        <translation>4-wire</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>湿度</source>
        <translation>Humidity</translation>
    </message>
    <message>
        <source>压力</source>
        <translation>Pressure</translation>
    </message>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>温度</source>
        <comment>in a phrase</comment>
        <translation>temperature</translation>
    </message>
    <message>
        <source>湿度</source>
        <comment>in a phrase</comment>
        <translation>humidity</translation>
    </message>
    <message>
        <source>压力</source>
        <comment>in a phrase</comment>
        <translation>pressure</translation>
    </message>
    <message>
        <source>电压</source>
        <comment>in a phrase</comment>
        <translation>voltage</translation>
    </message>
    <message>
        <source>电阻</source>
        <comment>in a phrase</comment>
        <translation>resistance</translation>
    </message>
    <message>
        <source>电流</source>
        <comment>in a phrase</comment>
        <translation>current</translation>
    </message>
    <message>
        <source>其他</source>
        <comment>in a phrase</comment>
        <translation>other</translation>
    </message>
</context>
<context>
    <name>QWaiting</name>
    <message>
        <source>参数设置中，请稍等...</source>
        <translation>Applying settings, please wait...</translation>
    </message>
</context>
<context>
    <name>SmtpMailer</name>
    <message>
        <source>邮件服务器断开了连接。</source>
        <translation>The mail server closed the connection.</translation>
    </message>
    <message>
        <source>无法向邮件服务器发送数据：%1</source>
        <translation>Data could not be sent to the mail server: %1</translation>
    </message>
    <message>
        <source>邮件服务器的应答无法识别：%1</source>
        <translation>The mail server's reply is not understood: %1</translation>
    </message>
    <message>
        <source>邮件服务器无应答。</source>
        <translation>The mail server does not answer.</translation>
    </message>
    <message>
        <source>邮件账户未设置：请在config.ini中设置服务器和账户，并提供授权码文件。</source>
        <translation>The mail account is not set up: set the server and the account in config.ini and provide the authorization code file.</translation>
    </message>
    <message>
        <source>邮件账户设置不合法。</source>
        <translation>The mail account settings are invalid.</translation>
    </message>
    <message>
        <source>无法连接邮件服务器%1:%2：%3</source>
        <translation>Cannot connect to the mail server %1:%2: %3</translation>
    </message>
    <message>
        <source>邮件服务器拒绝连接：%1</source>
        <translation>The mail server refused the connection: %1</translation>
    </message>
    <message>
        <source>邮件服务器拒绝问候：%1</source>
        <translation>The mail server refused the greeting: %1</translation>
    </message>
    <message>
        <source>邮件服务器拒绝加密连接：%1</source>
        <translation>The mail server refused encryption: %1</translation>
    </message>
    <message>
        <source>与邮件服务器的加密连接失败：%1</source>
        <translation>The encrypted connection to the mail server failed: %1</translation>
    </message>
    <message>
        <source>邮件服务器不接受登录：%1</source>
        <translation>The mail server does not accept the login: %1</translation>
    </message>
    <message>
        <source>登录被拒绝：%1</source>
        <translation>Login refused: %1</translation>
    </message>
    <message>
        <source>未登录邮件服务器。</source>
        <translation>Not logged in to the mail server.</translation>
    </message>
    <message>
        <source>邮件地址不合法：%1</source>
        <translation>Invalid e-mail address: %1</translation>
    </message>
    <message>
        <source>邮件服务器拒绝发件人：%1</source>
        <translation>The mail server refused the sender: %1</translation>
    </message>
    <message>
        <source>收件人%1被拒绝：%2</source>
        <translation>Recipient %1 was refused: %2</translation>
    </message>
    <message>
        <source>邮件服务器拒绝接收邮件：%1</source>
        <translation>The mail server refused the mail: %1</translation>
    </message>
    <message>
        <source>邮件服务器拒绝复位：%1</source>
        <translation>The mail server refused the reset: %1</translation>
    </message>
    <message>
        <source>没有收件人，邮件未发送。</source>
        <translation>No recipients; no mail was sent.</translation>
    </message>
    <message>
        <source>收件人地址为空。</source>
        <translation>A recipient address is empty.</translation>
    </message>
    <message>
        <source>邮件服务器未提供加密连接（STARTTLS），登录信息未发送。如确需不加密登录，请在config.ini的[Mail]中设置AllowPlainLogin=true。</source>
        <translation>The mail server offers no encrypted connection (STARTTLS); the login was not sent. To log in without encryption all the same, set AllowPlainLogin=true in [Mail] of config.ini.</translation>
    </message>
</context>
<context>
    <name>SystemSet</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>备份设置</source>
        <translation>Backup Settings</translation>
    </message>
    <message>
        <source>自动备份</source>
        <translation>Automatic backup</translation>
    </message>
    <message>
        <source>备份周期：</source>
        <translation>Backup cycle:</translation>
    </message>
    <message>
        <source>天</source>
        <translation>days</translation>
    </message>
    <message>
        <source>备份路径：</source>
        <translation>Backup path:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>备份</source>
        <translation>Back Up</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>系统参数</source>
        <translation>System Parameters</translation>
    </message>
    <message>
        <source>语言：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>数据精度：</source>
        <translation>Decimal places:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>备份周期不能为0！</source>
        <translation>The backup cycle cannot be 0!</translation>
    </message>
    <message>
        <source>备份路径不存在！</source>
        <translation>The backup path does not exist!</translation>
    </message>
    <message>
        <source>请选择备份路径！</source>
        <translation>Please select a backup path!</translation>
    </message>
    <message>
        <source>备份失败：路径不存在！</source>
        <translation>Backup failed: the path does not exist!</translation>
    </message>
    <message>
        <source>备份失败！</source>
        <translation>Backup failed!</translation>
    </message>
    <message>
        <source>备份成功！</source>
        <translation>Backup succeeded!</translation>
    </message>
    <message>
        <source>恢复成功！</source>
        <translation>Restore succeeded!</translation>
    </message>
    <message>
        <source>恢复失败！</source>
        <translation>Restore failed!</translation>
    </message>
    <message>
        <source>设置成功！</source>
        <translation>Settings saved!</translation>
    </message>
    <message>
        <source>设置失败！</source>
        <translation>Settings could not be saved!</translation>
    </message>
    <message>
        <source>选择目录</source>
        <translation>Choose the Backup Folder</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose the Database Backup to Restore</translation>
    </message>
</context>
<context>
    <name>Update</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>服务器连接失败！</source>
        <translation>Failed to connect to the server!</translation>
    </message>
    <message>
        <source>当前已是最新版本！</source>
        <translation>You already have the latest version!</translation>
    </message>
    <message>
        <source>有新版：</source>
        <translation>New version: </translation>
    </message>
    <message>
        <source>，是否更新？
更新内容：
</source>
        <translation>, update now?
Changes:
</translation>
    </message>
    <message>
        <source>正在校准中！</source>
        <translation>Calibration in progress!</translation>
    </message>
    <message>
        <source>下载地址为空！</source>
        <translation>The download address is empty!</translation>
    </message>
    <message>
        <source>下载地址无效：</source>
        <translation>Invalid download address: </translation>
    </message>
    <message>
        <source>当前软件无写入权限！</source>
        <translation>The program has no write permission!</translation>
    </message>
    <message>
        <source>下载中...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>写入文件失败：</source>
        <translation>Failed to write the file: </translation>
    </message>
    <message>
        <source>文件不完整（%1 / %2 字节）</source>
        <translation>Incomplete file (%1 / %2 bytes)</translation>
    </message>
    <message>
        <source>下载的文件校验失败！</source>
        <translation>The downloaded file failed its checksum!</translation>
    </message>
    <message>
        <source>下载完成：</source>
        <translation>Download complete: </translation>
    </message>
    <message>
        <source>
安装程序将启动，本程序随即退出。是否继续？</source>
        <translation>
The installer will start and this program will exit. Continue?</translation>
    </message>
    <message>
        <source>安装程序无法启动：</source>
        <translation>The installer could not be started: </translation>
    </message>
    <message>
        <source>下载失败：</source>
        <translation>Download failed: </translation>
    </message>
    <message>
        <source>下载目录是链接，不能写入：</source>
        <translation>The download folder is a link and is not written to: </translation>
    </message>
</context>
<context>
    <name>VerificationReport</name>
    <message>
        <source>项目列表</source>
        <translation>Projects</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>查看项目</source>
        <translation>View Project</translation>
    </message>
    <message>
        <source>简单导出</source>
        <translation>Simple Export</translation>
    </message>
    <message>
        <source>删除项目</source>
        <translation>Delete Project</translation>
    </message>
    <message>
        <source>报表生成</source>
        <translation>Create Report</translation>
    </message>
    <message>
        <source>时间轴-标注线设置：</source>
        <translation>Marker line:</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Remark:</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>时间设置：</source>
        <translation>Time range:</translation>
    </message>
    <message>
        <source>设定</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>左轴设置：</source>
        <translation>Left axis:</translation>
    </message>
    <message>
        <source>右轴设置：</source>
        <translation>Right axis:</translation>
    </message>
    <message>
        <source>当前项目没有采集的数据!</source>
        <translation>The project has no recorded data!</translation>
    </message>
    <message>
        <source>备注信息不能为空!</source>
        <translation>The remark must not be empty!</translation>
    </message>
    <message>
        <source>添加标注线超量!</source>
        <translation>No more marker lines can be added (at most 6)!</translation>
    </message>
    <message>
        <source>报表生成成功!</source>
        <translation>The report was created!</translation>
    </message>
    <message>
        <source>数据异常，生成报表失败!</source>
        <translation>Data error: the report could not be created!</translation>
    </message>
    <message>
        <source>数据导出中，请稍等...</source>
        <translation>Exporting data, please wait...</translation>
    </message>
    <message>
        <source>请先选择需要删除的项目!</source>
        <translation>Please check the project to delete first!</translation>
    </message>
    <message>
        <source>确定删除项目“%1”及其全部采集数据吗？删除后无法恢复。</source>
        <translation>Delete project "%1" and all its recorded data? This cannot be undone.</translation>
    </message>
    <message>
        <source>删除数据失败!</source>
        <translation>Deleting the data failed!</translation>
    </message>
    <message>
        <source>项目名称:</source>
        <translation>Project name: </translation>
    </message>
    <message>
        <source>创建时间:</source>
        <translation>Created: </translation>
    </message>
    <message>
        <source>使用的采集设备</source>
        <translation>Acquisition devices used</translation>
    </message>
    <message>
        <source>型号：</source>
        <translation>Model: </translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number: </translation>
    </message>
    <message>
        <source>通讯方式：</source>
        <translation>Connection: </translation>
    </message>
    <message>
        <source>IP/COM：</source>
        <translation>IP/COM: </translation>
    </message>
    <message>
        <source>Port/BaudRate：</source>
        <translation>Port/Baud rate: </translation>
    </message>
    <message>
        <source>扫描间隔：</source>
        <translation>Scan interval: </translation>
    </message>
    <message>
        <source>相关参数</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>数据采集开始时间：</source>
        <translation>Acquisition start: </translation>
    </message>
    <message>
        <source>数据采集终止时间：</source>
        <translation>Acquisition end: </translation>
    </message>
    <message>
        <source>通道编号：</source>
        <translation>Channel numbers: </translation>
    </message>
    <message>
        <source>通道单位：</source>
        <translation>Channel units: </translation>
    </message>
    <message>
        <source>设备型号：</source>
        <translation>Device model: </translation>
    </message>
    <message>
        <source>设备序列号：</source>
        <translation>Serial number: </translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>数据加载中...%1%</source>
        <translation>Loading data... %1%</translation>
    </message>
    <message>
        <source>Excel 工作簿 (*.xlsx)</source>
        <translation>Excel Workbook (*.xlsx)</translation>
    </message>
    <message>
        <source>保存报表</source>
        <translation>Save Report</translation>
    </message>
    <message>
        <source>未添加标注线：时间 %1 不在项目的时间范围 %2 至 %3 内!</source>
        <translation>The marker line was not added: %1 is outside the project's time span (%2 to %3)!</translation>
    </message>
    <message>
        <source>扫描速率：</source>
        <translation>Scan rate: </translation>
    </message>
    <message>
        <source>通道文件名：</source>
        <translation>Configuration: </translation>
    </message>
    <message>
        <source>通道数量：</source>
        <translation>Channels: </translation>
    </message>
    <message>
        <source>备注信息数超限!</source>
        <translation>The remark is too long (at most 6 characters)!</translation>
    </message>
</context>
<context>
    <name>VerificationReportExcel</name>
    <message>
        <source>数据表</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>%1横向表</source>
        <translation>%1 by row</translation>
    </message>
    <message>
        <source>%1竖向表</source>
        <translation>%1 by channel</translation>
    </message>
    <message>
        <source>%1    开始</source>
        <translation>%1    start</translation>
    </message>
    <message>
        <source>开始时间：</source>
        <translation>Start:</translation>
    </message>
    <message>
        <source>结束时间：</source>
        <translation>End:</translation>
    </message>
    <message>
        <source>%1    结束</source>
        <translation>%1    end</translation>
    </message>
    <message>
        <source>首页</source>
        <translation>Cover</translation>
    </message>
    <message>
        <source>采集报告</source>
        <translation>Acquisition Report</translation>
    </message>
    <message>
        <source>打印时间：</source>
        <translation>Printed:</translation>
    </message>
    <message>
        <source>项目名称:</source>
        <translation>Project name:</translation>
    </message>
    <message>
        <source>项目时间:</source>
        <translation>Created:</translation>
    </message>
    <message>
        <source>设备列表:</source>
        <translation>Devices:</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Device model</translation>
    </message>
    <message>
        <source>设备序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>通道个数</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>报告概述:</source>
        <translation>Contents:</translation>
    </message>
    <message>
        <source>趋势图:</source>
        <translation>Trend chart:</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>工作数据表</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>最大%1</source>
        <translation>Max %1</translation>
    </message>
    <message>
        <source>最大%1通道</source>
        <translation>Max %1 channel</translation>
    </message>
    <message>
        <source>最小%1</source>
        <translation>Min %1</translation>
    </message>
    <message>
        <source>最小%1通道</source>
        <translation>Min %1 channel</translation>
    </message>
    <message>
        <source>平均%1</source>
        <translation>Mean %1</translation>
    </message>
    <message>
        <source>最大-平均</source>
        <translation>Max - Mean</translation>
    </message>
    <message>
        <source>平均-最小</source>
        <translation>Mean - Min</translation>
    </message>
    <message>
        <source>最大-最小</source>
        <translation>Max - Min</translation>
    </message>
    <message>
        <source>标准偏差</source>
        <translation>Std. deviation</translation>
    </message>
    <message>
        <source>%1横向分析表</source>
        <translation>%1 analysis by row</translation>
    </message>
    <message>
        <source>%1竖向分析表</source>
        <translation>%1 analysis by channel</translation>
    </message>
    <message>
        <source>最小平均%1及通道</source>
        <translation>Lowest mean %1, channel</translation>
    </message>
    <message>
        <source>最大平均%1及通道</source>
        <translation>Highest mean %1, channel</translation>
    </message>
    <message>
        <source>最大的最大值及通道</source>
        <translation>Highest maximum, channel</translation>
    </message>
    <message>
        <source>最小的最小值及通道</source>
        <translation>Lowest minimum, channel</translation>
    </message>
    <message>
        <source>全均值</source>
        <translation>Overall mean</translation>
    </message>
    <message>
        <source>最大的最大值与全均值之差</source>
        <translation>Highest maximum - overall mean</translation>
    </message>
    <message>
        <source>最大平均值与全均值之差</source>
        <translation>Highest mean - overall mean</translation>
    </message>
    <message>
        <source>全均值与最小的最小值之差</source>
        <translation>Overall mean - lowest minimum</translation>
    </message>
    <message>
        <source>全均值与最小平均值之差</source>
        <translation>Overall mean - lowest mean</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>通道文件</source>
        <translation>Configuration</translation>
    </message>
</context>
<context>
    <name>VerificationReportExport</name>
    <message>
        <source>报表生成</source>
        <translation>Create Report</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>功能表页：</source>
        <translation>Sections:</translation>
    </message>
    <message>
        <source>数据表</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>横向分析表</source>
        <translation> analysis by row</translation>
    </message>
    <message>
        <source>竖向分析表</source>
        <translation> analysis by channel</translation>
    </message>
    <message>
        <source>导出格式:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>多段统计</source>
        <translation>Statistics segments</translation>
    </message>
    <message>
        <source>统计段数：</source>
        <translation>Segments:</translation>
    </message>
    <message>
        <source>打印间隔：</source>
        <translation>Print interval (s):</translation>
    </message>
    <message>
        <source>时间段：</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Remark:</translation>
    </message>
    <message>
        <source>保存路径：</source>
        <translation>Save to:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>路径设置错误!</source>
        <translation>The file name is not valid for the chosen format!</translation>
    </message>
    <message>
        <source>备注信息不能为空!</source>
        <translation>Every segment needs a remark!</translation>
    </message>
    <message>
        <source>开始时间小于开始采集时间!</source>
        <translation>The first segment starts before the acquisition start!</translation>
    </message>
    <message>
        <source>结束时间大于结束采集时间!</source>
        <translation>The last segment ends after the acquisition end!</translation>
    </message>
    <message>
        <source>分段时间错误!</source>
        <translation>The segment times must not go backwards!</translation>
    </message>
    <message>
        <source>采集间隔设置错误!</source>
        <translation>The print interval must be a whole multiple of the scan interval!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>保存报表</source>
        <translation>Save Report</translation>
    </message>
    <message>
        <source>PDF 文档 (*.pdf)</source>
        <translation>PDF Document (*.pdf)</translation>
    </message>
    <message>
        <source>Excel 工作簿 (*.xlsx)</source>
        <translation>Excel Workbook (*.xlsx)</translation>
    </message>
</context>
<context>
    <name>VerificationReportPDF</name>
    <message>
        <source>数据表</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>%1横向表</source>
        <translation>%1 by row</translation>
    </message>
    <message>
        <source>%1竖向表</source>
        <translation>%1 by channel</translation>
    </message>
    <message>
        <source>采集报告</source>
        <translation>Acquisition Report</translation>
    </message>
    <message>
        <source>打印时间：</source>
        <translation>Printed: </translation>
    </message>
    <message>
        <source>第%1页,共%2页</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>项目名称:</source>
        <translation>Project name: </translation>
    </message>
    <message>
        <source>项目时间:</source>
        <translation>Created: </translation>
    </message>
    <message>
        <source>报告概述:</source>
        <translation>Contents:</translation>
    </message>
    <message>
        <source>设备列表:</source>
        <translation>Devices:</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Device model</translation>
    </message>
    <message>
        <source>设备序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>通道个数</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>开始时间：</source>
        <translation>Start: </translation>
    </message>
    <message>
        <source>结束时间：</source>
        <translation>End: </translation>
    </message>
    <message>
        <source>%1    开始</source>
        <translation>%1    start</translation>
    </message>
    <message>
        <source>%1    结束</source>
        <translation>%1    end</translation>
    </message>
    <message>
        <source>工作数据表</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>%1横向分析表</source>
        <translation>%1 analysis by row</translation>
    </message>
    <message>
        <source>最大%1</source>
        <translation>Max %1</translation>
    </message>
    <message>
        <source>最大%1通道</source>
        <translation>Max %1 channel</translation>
    </message>
    <message>
        <source>最小%1</source>
        <translation>Min %1</translation>
    </message>
    <message>
        <source>最小%1通道</source>
        <translation>Min %1 channel</translation>
    </message>
    <message>
        <source>平均%1</source>
        <translation>Mean %1</translation>
    </message>
    <message>
        <source>最大-平均</source>
        <translation>Max - Mean</translation>
    </message>
    <message>
        <source>平均-最小</source>
        <translation>Mean - Min</translation>
    </message>
    <message>
        <source>最大-最小</source>
        <translation>Max - Min</translation>
    </message>
    <message>
        <source>标准偏差</source>
        <translation>Std. deviation</translation>
    </message>
    <message>
        <source>%1竖向分析表</source>
        <translation>%1 analysis by channel</translation>
    </message>
    <message>
        <source>最小平均%1及通道</source>
        <translation>Lowest mean %1, channel</translation>
    </message>
    <message>
        <source>最大平均%1及通道</source>
        <translation>Highest mean %1, channel</translation>
    </message>
    <message>
        <source>最大的最大值及通道</source>
        <translation>Highest maximum, channel</translation>
    </message>
    <message>
        <source>最小的最小值及通道</source>
        <translation>Lowest minimum, channel</translation>
    </message>
    <message>
        <source>全均值</source>
        <translation>Overall mean</translation>
    </message>
    <message>
        <source>最大的最大值与全均值之差</source>
        <translation>Highest maximum - overall mean</translation>
    </message>
    <message>
        <source>最大平均值与全均值之差</source>
        <translation>Highest mean - overall mean</translation>
    </message>
    <message>
        <source>全均值与最小的最小值之差</source>
        <translation>Overall mean - lowest minimum</translation>
    </message>
    <message>
        <source>全均值与最小平均值之差</source>
        <translation>Overall mean - lowest mean</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>通道文件</source>
        <translation>Configuration</translation>
    </message>
</context>
<context>
    <name>ViewLog</name>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>起始日期：</source>
        <translation>Start date:</translation>
    </message>
    <message>
        <source>结束日期：</source>
        <translation>End date:</translation>
    </message>
    <message>
        <source>操作类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>操作时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>操作类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>详细信息</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>确认删除通知？</source>
        <translation>Delete the notifications?</translation>
    </message>
    <message>
        <source>保存失败：%1</source>
        <translation>Saving failed: %1</translation>
    </message>
    <message>
        <source>保存成功！</source>
        <translation>Saved successfully!</translation>
    </message>
    <message>
        <source>下载通知</source>
        <translation>Download Notifications</translation>
    </message>
    <message>
        <source>PDF 文档 (*.pdf)</source>
        <translation>PDF Document (*.pdf)</translation>
    </message>
</context>
<context>
    <name>ViewLogSet</name>
    <message>
        <source>通知设置</source>
        <translation>Notification Settings</translation>
    </message>
    <message>
        <source>邮箱1：</source>
        <translation>E-mail 1:</translation>
    </message>
    <message>
        <source>邮箱2：</source>
        <translation>E-mail 2:</translation>
    </message>
    <message>
        <source>邮箱3：</source>
        <translation>E-mail 3:</translation>
    </message>
    <message>
        <source>触发间隔：</source>
        <translation>Interval:</translation>
    </message>
    <message>
        <source>触发发送</source>
        <translation>Send automatically</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send Now</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>输入的邮件地址不合法！</source>
        <translation>The e-mail address entered is invalid!</translation>
    </message>
    <message>
        <source>当前无报警信息！</source>
        <translation>There are no notifications to send!</translation>
    </message>
    <message>
        <source>请先填写收件人邮箱！</source>
        <translation>Please enter a recipient e-mail address first!</translation>
    </message>
    <message>
        <source>采集器报警</source>
        <translation>Acquisition device alarm</translation>
    </message>
    <message>
        <source>邮件发送成功！</source>
        <translation>E-mail sent successfully!</translation>
    </message>
    <message>
        <source>当前无网络，邮件发送失败！</source>
        <translation>No network at present; the e-mail could not be sent!</translation>
    </message>
    <message>
        <source>邮件发送失败：%1</source>
        <translation>Sending the e-mail failed: %1</translation>
    </message>
    <message>
        <source>邮件发送中，请稍等...</source>
        <translation>Sending mail, please wait...</translation>
    </message>
</context>
</TS>
