<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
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
        <source>通道参数</source>
        <translation>Channel Parameters</translation>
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
        <source>高级设置</source>
        <translation>Advanced Settings</translation>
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
</context>
</TS>
