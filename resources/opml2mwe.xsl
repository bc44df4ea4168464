<?xml version="1.0" encoding="UTF-8"?>
<!--
  An OPML outline (1.0 or 2.0) as a Merrow exchange file: every outline
  element of the body becomes a task, nested as in the source. The text (or
  else the title) names the task; _note and the outline's links make its
  note, a line each; "_status" checked or "_complete" true marks it done.
  Comment outlines are left out with everything below them. Elements are
  matched by local name, so OPML written in a default namespace reads the
  same as plain OPML.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns="http://www.vantrell.com/ns/merrow-exchange/1"
    xmlns:xcal="urn:ietf:params:xml:ns:xcal">

  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <xsl:if test="not(*[local-name() = 'opml'])">
      <xsl:message terminate="yes">not an OPML outline</xsl:message>
    </xsl:if>
    <merrow-exchange>
      <outline>
        <xsl:apply-templates select="*[local-name() = 'opml']/*[local-name() = 'body']
                                     /*[local-name() = 'outline']"/>
      </outline>
    </merrow-exchange>
  </xsl:template>

  <!-- Comments are tested here rather than in a pattern, whose predicate
       would make libxslt count the outline's siblings each time. -->
  <xsl:template match="*[local-name() = 'outline']">
    <xsl:if test="not(@isComment = 'true')">
    <task>
      <xsl:if test="@_status = 'checked' or @_complete = 'true'">
        <xsl:attribute name="done">true</xsl:attribute>
      </xsl:if>
      <name>
        <xsl:choose>
          <xsl:when test="string(@text) != ''">
            <xsl:value-of select="@text"/>
          </xsl:when>
          <xsl:otherwise>
            <xsl:value-of select="@title"/>
          </xsl:otherwise>
        </xsl:choose>
      </name>
      <xsl:variable name="lines" select="@_note[. != ''] | @url[. != ''] | @htmlUrl[. != '']
                                         | @xmlUrl[. != '']"/>
      <xsl:if test="$lines">
        <note>
          <!-- Attributes have no document order: the note comes first,
               then the links in a fixed order. -->
          <xsl:for-each select="$lines">
            <xsl:sort select="string-length(substring-before('_note url htmlUrl xmlUrl',
                                                             local-name()))"
                      data-type="number"/>
            <xsl:if test="position() != 1">
              <xsl:text>&#10;</xsl:text>
            </xsl:if>
            <xsl:value-of select="."/>
          </xsl:for-each>
        </note>
      </xsl:if>
      <xsl:apply-templates select="*[local-name() = 'outline']"/>
    </task>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
