// float4 main(float4 Pos : SV_POSITION, float4 Color : COLOR0) : SV_TARGET0 { return Color; }
ps_5_0
.input SV_POSITION 0 v0 xyzw float position
.input COLOR 0 v1 xyzw float none
.output SV_TARGET 0 o0 xyzw float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input_ps linear v1.xyzw
dcl_output o0.xyzw
mov o0.xyzw, v1.xyzw
ret
