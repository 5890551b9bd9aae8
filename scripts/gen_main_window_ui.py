#!/usr/bin/env python3
"""Writes src/ui/main_window.ui from the control table below.

Run from the repository root after changing the table: scripts/gen_main_window_ui.py
Captions here are only what Designer shows; the window sets every caption from the text table
before it is first shown.
"""
from pathlib import Path
from xml.sax.saxutils import escape

# kind, name, (x, y, w, h), properties, children
# Properties: text, items, index, checked, hidden, disabled, bold, underline, px (font pixel size),
# centre, max (length), min/maxv/value (slider), address, password, editable.

def c(kind, name, rect, children=(), **props):
    return (kind, name, rect, props, list(children))


TOP = [
    c("panel", "Panel3", (19, 12, 231, 78), [
        c("label", "Label_Choose_device", (2, 5, 225, 14), text="Select device", centre=True, px=12,
          bold=True, underline=True),
        c("elist", "ComboBox_Choose_device", (11, 28, 209, 21), text="   No devices"),
        c("label", "Label_S_N", (11, 55, 24, 14), text="S/N:", px=12, underline=True),
        c("label", "Label_Serial_number", (58, 56, 144, 13), text="F" * 24, centre=True),
    ]),
    c("panel", "Panel1", (259, 12, 155, 78), [
        c("label", "Label_Choose_device_mode", (-4, 5, 162, 14), text="Select device mode",
          centre=True, px=12, bold=True, underline=True),
        c("radio", "RadioButton_master", (13, 30, 68, 17), text="Master", checked=True),
        c("radio", "RadioButton_slave", (13, 53, 68, 17), text="Slave"),
    ]),
    c("panel", "Panel2", (422, 12, 186, 78), [
        c("label", "Label_Choose_type_of_connection", (4, 5, 179, 14), text="Select connection type",
          centre=True, px=12, bold=True, underline=True),
        c("radio", "RadioButton_without_router", (14, 29, 171, 17), text="No Wi-Fi router",
          checked=True),
        c("radio", "RadioButton_with_router", (14, 52, 171, 17), text="With Wi-Fi router"),
    ]),
    c("label", "Label_Language", (629, 17, 60, 14), text="Language", centre=True, px=12, bold=True,
      underline=True),
    c("list", "ComboBox_Language", (632, 51, 55, 21),
      items=["РУС", "ENG", "中文", "УКР", "DEU", "DAN", "POL", "NOR", "SWE", "FIN"], index=1),
    c("button", "Button_Get_current_parameters", (119, 109, 222, 25),
      text="Receive current parameters", px=12, bold=True),
    c("button", "Button_Restore_default_parameters", (365, 109, 235, 25),
      text="Restore default parameters", px=12, bold=True),
]

WIFI = [
    c("panel", "Panel_Wi_Fi_name", (22, 17, 386, 66), [
        c("label", "Label_Wi_Fi_name", (129, 9, 250, 13), text="Name of Wi-Fi (1 - 32 characters)",
          centre=True),
        c("button", "Button_Search_Wi_Fi", (20, 23, 82, 31), text="Search Wi-Fi"),
        c("elist", "ComboBox_Wi_Fi_name", (128, 28, 252, 21)),
    ], hidden=True),
    c("panel", "Panel_Password", (22, 98, 386, 63), [
        c("label", "Label_type_security", (7, 9, 110, 13), text="Type of security", centre=True),
        c("label", "Label_Password", (130, 9, 248, 13), text="New Wi-Fi password (8 - 60 characters)",
          centre=True),
        c("list", "ComboBox_Security_WI_FI", (7, 29, 110, 21),
          items=["OPEN", "WPA_PSK", "WPA2_PSK", "WPA_WPA2_PSK"], index=3),
        c("edit", "Edit_Password", (128, 29, 252, 21), password=True),
    ]),
    c("panel", "Panel_Wi_Fi_channel", (575, 98, 80, 63), [
        c("label", "Label_Wi_Fi_channel", (0, 9, 81, 13), text="Wi-Fi channel", centre=True),
        c("list", "ComboBox_Wi_Fi_channel", (13, 29, 55, 21), items=[str(i) for i in range(1, 14)],
          index=10),
    ]),
    c("panel", "Panel_IP_Master", (490, 98, 165, 108), [
        c("label", "Label_IP_Master", (1, 9, 161, 13), text="MASTER IP address", centre=True),
        c("ip", "JvIPAddress_IP_Master", (8, 29, 150, 21), address="192.168.0.2"),
        c("label", "Label_Gateway", (4, 59, 161, 13), text="Default Gateway", centre=True),
        c("ip", "JvGateway", (8, 78, 150, 21), address="192.168.0.1"),
    ], hidden=True),
    c("panel", "Panel_Number_of_slave", (22, 177, 131, 63), [
        c("label", "Label_Number_Slave", (6, 10, 122, 13), text="SLAVE number", centre=True),
        c("list", "ComboBox_Number_Slave", (39, 29, 54, 21), items=[str(i) for i in range(1, 33)],
          index=0),
    ], hidden=True),
    c("panel", "Panel_IP_Slave", (173, 177, 235, 63), [
        c("label", "Label_IP_Slave", (48, 10, 137, 13), text="SLAVE IP address", centre=True),
        c("list", "ComboBox_IP_Slave", (9, 29, 54, 21), items=["DHCP", "Static"], index=0),
        c("ip", "JvIPAddress_IP_Slave", (79, 29, 150, 21), address="192.168.0.3", disabled=True),
    ], hidden=True),
    c("state", "Panel_Master_State_connection", (490, 17, 165, 32), text="Master Disconnected",
      hidden=True),
    c("state", "Panel_Wi_Fi_State_connection", (490, 51, 165, 32), text="Wi-Fi Disconnected",
      hidden=True),
    c("button", "Button_Apply_Save_Wi_Fi", (287, 266, 100, 25), text="Apply/Save", bold=True),
]

FAN = [
    c("check", "CheckBox_Available_OFF_device", (101, 39, 169, 17), text="Available OFF device",
      checked=True),
    c("panel", "Panel_Direction_Fan_Calyx", (385, 26, 179, 44), [
        c("label", "Label_Direction", (13, 3, 155, 14), text="Direction", centre=True, px=12,
          underline=True),
        c("radio", "RadioButton_Supply", (19, 22, 59, 17), text="Supply", checked=True),
        c("radio", "RadioButton_Exhaust", (96, 23, 70, 17), text="Exhaust"),
    ]),
    c("panel", "Panel_Direction_Fan_DUO", (298, 14, 266, 68), [
        c("label", "Label_Direction_DUO", (20, 3, 225, 14), text="Humidity control scenario:",
          centre=True, px=12, underline=True),
        c("radio", "RadioButton_Exhaust_DUO", (9, 23, 248, 17),
          text="Boost and switch to exhaust mode", checked=True),
        c("radio", "RadioButton_Supply_Exhaust_DUO", (9, 46, 248, 17), text="Boost in current mode"),
    ], hidden=True),
    c("label", "Label_Turn_off_timer", (78, 99, 170, 13), text="Turn-off delay timer", centre=True),
    c("time", "JvTimeEdit_Timer_after_reacting_any_sensor", (101, 121, 121, 21)),
    c("label", "Label_Timer_night_mode", (264, 100, 139, 13), text="Night mode timer", centre=True),
    c("time", "JvTimeEdit_Timer_night_mode", (273, 121, 121, 21)),
    c("label", "Label_Timer_party_mode", (430, 99, 148, 13), text="Party mode timer", centre=True),
    c("time", "JvTimeEdit_Timer_party_mode", (443, 121, 121, 21)),
    c("check", "CheckBox_Humidity_sensor", (162, 164, 126, 17), text="Humidity sensor", checked=True),
    c("slider", "TrackBar_Humidity_sensor", (294, 161, 171, 28), min=8, maxv=16, value=14),
    # The two read-outs size themselves to their text on the original form; here they are wide
    # enough for the longest value ("80 %RH", "100 %") from the same left edge.
    c("label", "Label_Humidity_sensor", (471, 168, 56, 13), text="70 %RH"),
    c("check", "CheckBox_External_sensor1", (162, 194, 143, 17), text="Relay sensor", checked=True),
    c("check", "CheckBox_External_sensor2", (162, 222, 121, 17), text="0 - 10V sensor", checked=True),
    c("slider", "TrackBar_External_sensor2", (292, 221, 171, 35), min=1, maxv=20, value=10),
    c("label", "Label_External_sensor2", (474, 226, 44, 13), text="50 %"),
    c("button", "Button_Apply_Save_Fan", (287, 266, 100, 25), text="Apply/Save", bold=True),
]

FILTER = [
    c("label", "Label_Timer_filter", (192, 123, 273, 13),
      text="Days: 00    Hours: 00    Minutes: 00    Seconds: 00", centre=True),
    c("button", "Button_Reset_filter_timer", (252, 168, 151, 25), text="Reset the filter timer"),
]

INFORMATION = [
    c("label", "Label_Versio_of_program", (241, 109, 176, 13), text="Version: ", centre=True),
    c("label", "Label_Create_By", (198, 141, 264, 13), text="Developed by: KAVLO", centre=True),
    c("label", "Label_User_Manual", (241, 173, 176, 13), text="User Manual", centre=True,
      underline=True, hidden=True, cursor="PointingHandCursor"),
]

PAGES = [("Wi_Fi", "Wi-Fi", WIFI), ("Fan", "Fan", FAN), ("Filter", "Filter", FILTER),
         ("Information", "Information", INFORMATION)]

# Focus order; panels take no focus, so their controls stand in their place.
TAB_ORDER = [
    "PageControl",
    "RadioButton_master", "RadioButton_slave",
    "RadioButton_without_router", "RadioButton_with_router",
    "ComboBox_Choose_device",
    "Button_Get_current_parameters", "Button_Restore_default_parameters", "ComboBox_Language",
    # Wi-Fi page
    "ComboBox_IP_Slave", "JvIPAddress_IP_Slave",
    "Button_Apply_Save_Wi_Fi",
    "ComboBox_Security_WI_FI", "Edit_Password",
    "Button_Search_Wi_Fi", "ComboBox_Wi_Fi_name",
    "ComboBox_Wi_Fi_channel",
    "JvIPAddress_IP_Master", "JvGateway",
    "ComboBox_Number_Slave",
    # Fan page
    "CheckBox_Available_OFF_device", "Button_Apply_Save_Fan", "TrackBar_Humidity_sensor",
    "JvTimeEdit_Timer_after_reacting_any_sensor", "JvTimeEdit_Timer_night_mode",
    "JvTimeEdit_Timer_party_mode",
    "CheckBox_Humidity_sensor", "CheckBox_External_sensor1", "TrackBar_External_sensor2",
    "CheckBox_External_sensor2",
    "RadioButton_Supply", "RadioButton_Exhaust",
    "RadioButton_Exhaust_DUO", "RadioButton_Supply_Exhaust_DUO",
    # Filter page
    "Button_Reset_filter_timer",
]

CLASSES = {
    "label": "QLabel", "state": "QLabel", "button": "QPushButton", "check": "QCheckBox",
    "radio": "QRadioButton", "list": "QComboBox", "elist": "QComboBox", "edit": "QLineEdit",
    "panel": "QFrame", "slider": "QSlider", "ip": "kavlo::Ipv4AddressEdit", "time": "QTimeEdit",
}


def prop(name, inner, stdset=True):
    extra = "" if stdset else ' stdset="0"'
    return f'<property name="{name}"{extra}>{inner}</property>'


def string(value):
    return f"<string>{escape(value)}</string>"


def properties(kind, rect, p):
    x, y, w, h = rect
    out = [prop("geometry", f"<rect><x>{x}</x><y>{y}</y><width>{w}</width><height>{h}</height></rect>")]
    if p.get("hidden"):
        out.append(prop("visible", "<bool>false</bool>"))
    if p.get("disabled"):
        out.append(prop("enabled", "<bool>false</bool>"))
    if p.get("bold") or p.get("underline"):
        font = ""
        if p.get("bold"):
            font += "<bold>true</bold>"
        if p.get("underline"):
            font += "<underline>true</underline>"
        out.append(prop("font", f"<font>{font}</font>"))
    if "px" in p:
        # Designer fonts carry point sizes only; the window applies this pixel size itself.
        out.append(prop("fontPixelSize", f"<number>{p['px']}</number>", stdset=False))
    if "cursor" in p:
        out.append(prop("cursor", f"<cursorShape>{p['cursor']}</cursorShape>"))
    if kind in ("label", "state"):
        out.append(prop("text", string(p.get("text", ""))))
        out.append(prop("textFormat", "<enum>Qt::PlainText</enum>"))
        if p.get("centre") or kind == "state":
            out.append(prop("alignment", "<set>Qt::AlignCenter</set>"))
        else:
            out.append(prop("alignment", "<set>Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter</set>"))
        if kind == "state":
            out.append(prop("autoFillBackground", "<bool>true</bool>"))
            out.append(prop("frameShape", "<enum>QFrame::Panel</enum>"))
            out.append(prop("frameShadow", "<enum>QFrame::Raised</enum>"))
    elif kind in ("button", "check", "radio"):
        out.append(prop("text", string(p.get("text", ""))))
        if kind != "button":
            out.append(prop("checked", f"<bool>{'true' if p.get('checked') else 'false'}</bool>"))
    elif kind in ("list", "elist"):
        out.append(prop("editable", f"<bool>{'true' if kind == 'elist' else 'false'}</bool>"))
        out.append(prop("maxVisibleItems", "<number>16</number>"))
        if kind == "elist":
            out.append(prop("insertPolicy", "<enum>QComboBox::NoInsert</enum>"))
        if "index" in p:
            out.append(prop("currentIndex", f"<number>{p['index']}</number>"))
    elif kind == "edit":
        out.append(prop("maxLength", f"<number>{p['max']}</number>"))
        if p.get("password"):
            out.append(prop("echoMode", "<enum>QLineEdit::Password</enum>"))
    elif kind == "panel":
        out.append(prop("frameShape", "<enum>QFrame::Panel</enum>"))
        out.append(prop("frameShadow", "<enum>QFrame::Raised</enum>"))
    elif kind == "slider":
        out.append(prop("minimum", f"<number>{p['min']}</number>"))
        out.append(prop("maximum", f"<number>{p['maxv']}</number>"))
        out.append(prop("pageStep", "<number>2</number>"))
        out.append(prop("value", f"<number>{p['value']}</number>"))
        out.append(prop("orientation", "<enum>Qt::Horizontal</enum>"))
        out.append(prop("tickPosition", "<enum>QSlider::TicksBelow</enum>"))
        out.append(prop("tickInterval", "<number>1</number>"))
    elif kind == "ip":
        out.append(prop("text", string(p["address"])))
    elif kind == "time":
        out.append(prop("displayFormat", string("HH:mm")))
    return out


def widget(node, indent):
    kind, name, rect, p, children = node
    pad = " " * indent
    lines = [f'{pad}<widget class="{CLASSES[kind]}" name="{name}">']
    lines += [pad + "  " + line for line in properties(kind, rect, p)]
    if kind in ("list", "elist"):
        for item in p.get("items", []):
            lines.append(f'{pad}  <item>{prop("text", string(item))}</item>')
    for child in children:
        lines += widget(child, indent + 2)
    lines.append(f"{pad}</widget>")
    return lines


def main():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<ui version="4.0">', " <class>TForm1</class>",
             ' <widget class="QWidget" name="Form1">']
    lines.append("  " + prop("geometry", "<rect><x>0</x><y>0</y><width>728</width><height>488</height></rect>"))
    for size in ("minimumSize", "maximumSize"):
        lines.append("  " + prop(size, "<size><width>728</width><height>488</height></size>"))
    lines.append("  " + prop("windowTitle", string("KAVLO RX 4")))
    for node in TOP:
        lines += widget(node, 2)
    lines.append('  <widget class="QTabWidget" name="PageControl">')
    lines.append("   " + prop("geometry", "<rect><x>19</x><y>143</y><width>686</width><height>328</height></rect>"))
    lines.append("   " + prop("currentIndex", "<number>0</number>"))
    for page, caption, nodes in PAGES:
        lines.append(f'   <widget class="QWidget" name="{page}">')
        lines.append(f'    <attribute name="title">{string(caption)}</attribute>')
        for node in nodes:
            lines += widget(node, 4)
        lines.append("   </widget>")
    lines.append("  </widget>")
    lines.append(" </widget>")
    lines.append(" <customwidgets>")
    lines.append("  <customwidget>")
    lines.append("   <class>kavlo::Ipv4AddressEdit</class>")
    lines.append("   <extends>QWidget</extends>")
    lines.append("   <header>ui/ipv4_address_edit.h</header>")
    lines.append("  </customwidget>")
    lines.append(" </customwidgets>")
    lines.append(" <tabstops>")
    lines += [f"  <tabstop>{name}</tabstop>" for name in TAB_ORDER]
    lines.append(" </tabstops>")
    lines.append(" <resources/>")
    lines.append(" <connections/>")
    lines.append("</ui>")
    target = Path(__file__).resolve().parent.parent / "src" / "ui" / "main_window.ui"
    target.write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
