// struct VSOut { float4 Pos : SV_POSITION; float4 Color : COLOR0; };
// VSOut main(float4 Pos : POSITION, float4 Color : COLOR0) { VSOut o; o.Pos = Pos; o.Color = Color; return o; }
vs_5_0
.input POSITION 0 v0 xyzw float none
.input COLOR 0 v1 xyzw float none
.output SV_POSITION 0 o0 xyzw float position
.output COLOR 0 o1 xyzw float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input v0.xyzw
dcl_input v1.xyzw
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
mov o0.xyzw, v0.xyzw
mov o1.xyzw, v1.xyzw
ret
